// The panel's 250 ms timer in the Qt window: stopped while no port is open
// and no answer is due, started with a port, stopped again when it is lost,
// and the traces that waited for it painted all the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "link/notices.h"
#include "qt/main_window.h"
#include "qt/sample_buffer.h"

namespace kestrion {
namespace {

// Counts the paints that reach into the plot.
class PlotPaints final : public QObject {
 public:
  explicit PlotPaints(const Rect& plot)
      : plot_(plot.left, plot.top, plot.right - plot.left, plot.bottom - plot.top) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint &&
        static_cast<QPaintEvent*>(event)->region().intersects(plot_))
      ++count;
    return false;
  }
  int count = 0;

 private:
  QRect plot_;
};

Message notice(Notice code, const char* text) {
  auto* block = static_cast<char*>(std::calloc(std::strlen(text) + 1, 1));
  std::memcpy(block, text, std::strlen(text));
  return Message{MSG_MSGBOX, static_cast<uintptr_t>(code), reinterpret_cast<uintptr_t>(block)};
}

TEST(PanelTick, RunsOnlyWhileAPortIsOpen) {
  MainWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_FALSE(window.panelTimer().isActive()) << "no port open at start";
  window.logic().onPosted(Message{MSG_PORT_OPENED, 0, 0});
  EXPECT_TRUE(window.panelTimer().isActive());

  // Buffers close together: the second waits for its frame, and the loss of
  // the port that stops the timer paints it.
  PlotPaints paints(window.logic().graph.rcGraph);
  window.clientArea().installEventFilter(&paints);
  window.logic().onPosted(test::sampleBuffer(10));
  window.logic().onPosted(test::sampleBuffer(20));
  QApplication::processEvents();
  const int before = paints.count;
  window.logic().onPosted(notice(Notice::PortLost, "COM port connection lost.\n"));
  EXPECT_FALSE(window.panelTimer().isActive());
  QTest::qWait(50);
  EXPECT_GT(paints.count, before) << "what waited for the tick is painted";
  for (QMessageBox* box : window.notifications().openBoxes()) box->close();
}

}  // namespace
}  // namespace kestrion
