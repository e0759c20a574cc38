// The Qt window's file dialogs, answered as a user does (typing a name and
// Return, picking a filter, Escape): the save dialog opens in the request's
// folder with its name proposed and a filter a type, gives the selected
// filter's extension to a bare name, gives a name typed with a trailing
// slash as typed, asks before naming a file that exists, and a cancel gives
// nothing; the open dialog gives an existing file. The
// working folder never changes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <string>

#include "common/temp_dir.h"
#include "qt/qt_file_chooser.h"

namespace kestrion {
namespace {

// Runs `answer` on the next modal widget of type T once it is shown (the
// dialog's own event loop runs it), then stops looking.
template <typename T>
void whenShown(std::function<void(T&)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
    if (widget == nullptr || !widget->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    answer(*widget);
  });
  timer->start();
}

QLineEdit& nameBox(QFileDialog& dialog) {
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  EXPECT_NE(edit, nullptr);
  return *edit;
}

// The name is put in whole: typed key by key, a path under /tmp opens the
// box's completion list over the dialog, which then takes the Return. The
// list can also open later, once the dialog's folder model has read the
// folder (on a loaded machine, after the text is set): it is closed first,
// as a user closes it before pressing Return.
void typeAndReturn(QFileDialog& dialog, const QString& name) {
  QLineEdit& edit = nameBox(dialog);
  edit.setText(name);
  if (QCompleter* completer = edit.completer()) completer->popup()->hide();
  QTest::keyClick(&edit, Qt::Key_Return);
}

struct Dialogs : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.made());
    workingFolder = QDir::currentPath();
    // A dialog that an answer did not close fails the test instead of
    // waiting for CTest's time-out.
    watchdog.setSingleShot(true);
    watchdog.setInterval(20000);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        ADD_FAILURE() << "\"" << dialog->windowTitle().toStdString() << "\" stayed open";
        dialog->reject();
      }
    });
    watchdog.start();
  }
  void TearDown() override { EXPECT_EQ(QDir::currentPath(), workingFolder); }
  std::string in(const char* name) const { return dir.string() + "/" + name; }

  test::TempDir dir{"qt-file-dialog"};
  QString workingFolder;
  QTimer watchdog;
  QWidget owner;
  QtFileChooser chooser{&owner};
  const FileRequest plot{"Save plot", "", "Ht.png", {{"PNG image", ".png"}, {"SVG image", ".svg"}}};
};

TEST_F(Dialogs, SaveOpensInTheFolderWithTheNameAndTypesAndAddsTheExtension) {
  FileRequest request = plot;
  request.folder = dir.string();
  QString title, folder, proposed;
  QStringList filters;
  whenShown<QFileDialog>([&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    folder = dialog.directory().absolutePath();
    proposed = nameBox(dialog).text();
    filters = dialog.nameFilters();
    typeAndReturn(dialog, QStringLiteral("step"));
  });
  EXPECT_EQ(chooser.chooseSaveName(request), in("step.png"));
  EXPECT_EQ(title, "Save plot");
  EXPECT_EQ(folder, QString::fromStdString(dir.string()));
  EXPECT_EQ(proposed, "Ht.png");
  EXPECT_EQ(filters, (QStringList{"PNG image (*.png)", "SVG image (*.svg)"}));

  // Return on the proposed name takes it as it is.
  whenShown<QFileDialog>(
      [](QFileDialog& dialog) { QTest::keyClick(&nameBox(dialog), Qt::Key_Return); });
  EXPECT_EQ(chooser.chooseSaveName(request), in("Ht.png"));
}

TEST_F(Dialogs, TheSelectedFilterGivesItsExtension) {
  FileRequest request = plot;
  request.folder = dir.string();
  whenShown<QFileDialog>([](QFileDialog& dialog) {
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    QTest::keyClick(types, Qt::Key_Down);  // SVG image, as a user picks it
    typeAndReturn(dialog, QStringLiteral("step"));
  });
  EXPECT_EQ(chooser.chooseSaveName(request), in("step.svg"));
}

TEST_F(Dialogs, AFileThatExistsIsReplacedOnlyWhenTheUserSaysSo) {
  std::ofstream(in("Ht.png")) << "an earlier plot";
  FileRequest request = plot;
  request.folder = dir.string();
  QString question;
  whenShown<QFileDialog>([&](QFileDialog& dialog) {
    whenShown<QMessageBox>([&](QMessageBox& box) {
      question = box.text();
      box.button(QMessageBox::No)->click();
      // Still asking: the user gives up.
      whenShown<QFileDialog>([](QFileDialog& again) { QTest::keyClick(&again, Qt::Key_Escape); });
    });
    QTest::keyClick(&nameBox(dialog), Qt::Key_Return);
  });
  EXPECT_EQ(chooser.chooseSaveName(request), std::nullopt);
  EXPECT_TRUE(question.contains("Ht.png")) << question.toStdString();

  whenShown<QFileDialog>([&](QFileDialog& dialog) {
    whenShown<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    QTest::keyClick(&nameBox(dialog), Qt::Key_Return);
  });
  EXPECT_EQ(chooser.chooseSaveName(request), in("Ht.png"));
}

TEST_F(Dialogs, ANameEndingInASlashComesBackAsAFolderAndIsRefused) {
  FileRequest request = plot;
  request.folder = dir.string();
  for (const std::string& typed : {std::string("plots/"), dir.string() + "/plots/"}) {
    whenShown<QFileDialog>(
        [&](QFileDialog& dialog) { typeAndReturn(dialog, QString::fromStdString(typed)); });
    const std::optional<std::string> chosen = chooser.chooseSaveName(request);
    EXPECT_EQ(chosen, in("plots/")) << typed;
    EXPECT_EQ(checkSaveName(chosen.value_or(""), request, chooser.separators()).error,
              SaveNameError::Folder)
        << typed;
  }
}

TEST_F(Dialogs, EscapeCancels) {
  whenShown<QFileDialog>([](QFileDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(chooser.chooseSaveName(plot), std::nullopt);
}

TEST_F(Dialogs, OpenGivesAFileThatExists) {
  std::ofstream(in("run.json")) << "{}";
  const FileRequest request{"Open run", dir.string(), "", {{"Run file", ".json"}}};
  QString title;
  whenShown<QFileDialog>([&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    typeAndReturn(dialog, QStringLiteral("run.json"));
  });
  EXPECT_EQ(chooser.chooseOpenName(request), in("run.json"));
  EXPECT_EQ(title, "Open run");

  // A name that is not there is not taken: the dialog says so and stays
  // until cancelled.
  QString said;
  whenShown<QFileDialog>([&](QFileDialog& dialog) {
    whenShown<QMessageBox>([&](QMessageBox& box) {
      said = box.text();
      box.accept();
      whenShown<QFileDialog>([](QFileDialog& again) { QTest::keyClick(&again, Qt::Key_Escape); });
    });
    typeAndReturn(dialog, QStringLiteral("missing.json"));
  });
  EXPECT_EQ(chooser.chooseOpenName(request), std::nullopt);
  EXPECT_TRUE(said.contains("missing.json")) << said.toStdString();
}

}  // namespace
}  // namespace kestrion
