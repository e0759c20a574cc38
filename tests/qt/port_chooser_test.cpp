// The ports found, offered in the port name box: a board started after the
// window shows up the next time the menu opens, a pick fills the box (and
// survives the focus coming back to it), the completer offers the same
// names, and a board that ends is gone from the next listing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "common/runtime_dir.h"
#include "linux/board_thread.h"
#include "qt/main_window.h"
#include "ui/layout.h"

namespace kestrion {
namespace {

class PortChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.made());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
  }
  QMenu& menu() { return window.portChooser().menu(); }
  QLineEdit& nameBox() {
    return *qobject_cast<QLineEdit*>(window.controls().control(ID_PORT_NAME));
  }
  // Opens the menu as a click on the arrow does; the entry starting with
  // `name`, or null.
  QAction* openMenuAndFind(const QString& name) {
    menu().popup(nameBox().mapToGlobal(QPoint(0, nameBox().height())));
    QAction* found = nullptr;
    for (QAction* a : menu().actions())
      if (a->text().startsWith(name + "  ")) found = a;
    return found;
  }
  QStringList completerNames() {
    auto* model = nameBox().completer()->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
      names << model->index(row, 0).data().toString();
    return names;
  }

  test::RuntimeDir runtime{"chooser"};  // before the window: its aliases are private
  MainWindow window;
  test::BoardThread board;
};

TEST_F(PortChooserTest, ABoardStartedLaterIsOfferedAndAPickFillsTheBox) {
  EXPECT_EQ(openMenuAndFind("BRD0"), nullptr);
  menu().hide();

  ASSERT_TRUE(board.start(runtime.aliasFolder()));
  QAction* pick = openMenuAndFind("BRD0");
  ASSERT_NE(pick, nullptr) << "listed afresh as the menu opens";
  EXPECT_TRUE(pick->text().contains(QString::fromStdString(board->devicePath())));
  nameBox().setText("xyz");
  window.controls().control(ID_SAMPLES)->setFocus();
  const QPointer<QAction> picked = pick;
  pick->trigger();  // gives the box the focus back, which lists again
  EXPECT_FALSE(picked.isNull()) << "the menu changed under its own signal";
  menu().hide();
  EXPECT_EQ(nameBox().text(), "BRD0");
  EXPECT_TRUE(completerNames().contains("BRD0"));

  board.stop();
  EXPECT_EQ(openMenuAndFind("BRD0"), nullptr);
  menu().hide();
}

}  // namespace
}  // namespace kestrion
