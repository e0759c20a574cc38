#include "main_window.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <functional>
#include <utility>

#include "layout.h"
#include "qt_canvas.h"

namespace kestrion {

namespace {

// The client area: paints through the window logic's plot. The plot covers
// its rectangle, so the toolkit is told the area paints opaquely and does not
// fill the window's background under the plot first; the area itself fills
// the rest of what is repainted with that background.
class ClientArea final : public QWidget {
 public:
  ClientArea(std::function<void(Canvas&)> paint, std::function<Rect()> opaque)
      : paint_(std::move(paint)), opaque_(std::move(opaque)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const Rect r = opaque_();
    const QRegion background =
        event->region().subtracted(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    for (const QRect& part : background) painter.fillRect(part, palette().window());
    QPainterCanvas canvas(painter, &event->region());
    paint_(canvas);
  }

 private:
  std::function<void(Canvas&)> paint_;
  std::function<Rect()> opaque_;
};

}  // namespace

MainWindow::MainWindow()
    : toUi_([this](const Message& m) {
        logic_->onPosted(m);
        emit messageHandled(m.id);
      }),
      comm_(toUi_),
      controls_(*new ClientArea([this](Canvas& c) { logic_->graph.GraphOnPaint(c); },
                                [this] { return logic_->graph.rcBckgnd; }),
                [this](int id) { onButtonClicked(id); }) {
  setWindowTitle(QString::fromUtf8(kWindowTitle));
  setCentralWidget(&controls_.client());
  // Without a window manager's frame the outer size is the client size; a
  // frame, once known, is taken off the client (fitOuterSizeOnce).
  resize(kWindowWidth, kWindowHeight);
  DoCreateRegSettingsWindow(controls_);
  DoCreateCtrlPanel(controls_);
  // The logic makes the plot's pens and rectangles: after the controls, as
  // window creation does.
  logic_ = std::make_unique<MainWindowLogic>(controls_, comm_.toComm(), boxes_, files_);
}

MainWindow::~MainWindow() {
  toUi_.close();
  comm_.UiEndThread();
}

void MainWindow::startCommunication() {
  comm_.UiCreateThread();
}

void MainWindow::endCommunication() {
  comm_.UiEndThread();
}

void MainWindow::onButtonClicked(int id) {
  logic_->OnBtnClick(static_cast<unsigned>(id));
  // Every click wakes the communication thread, also one that posted nothing.
  comm_.toComm().post(Message{MSG_WAKE, 0, 0});
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  if (!event->isAccepted()) return;
  logic_->graph.GraphOnClose();
  toUi_.close();
  emit closed();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  fitOuterSizeOnce();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  fitOuterSizeOnce();
}

// A window manager tells the frame's size only after the window is shown, and
// may do so with a later move; the first frame seen is taken off the client.
void MainWindow::fitOuterSizeOnce() {
  if (outerSizeFitted_) return;
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.isNull()) return;
  outerSizeFitted_ = true;
  resize(kWindowWidth - frame.width(), kWindowHeight - frame.height());
}

}  // namespace kestrion
