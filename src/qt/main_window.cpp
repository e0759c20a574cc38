#include "main_window.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <functional>
#include <utility>

#include "layout.h"
#include "qt_canvas.h"
#include "step_panel_layout.h"

namespace kestrion {

namespace {

constexpr int kPanelTickMs = 250;

// The client area: paints through the window logic's plot.
class ClientArea final : public QWidget {
 public:
  explicit ClientArea(std::function<void(Canvas&)> paint) : paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QPainterCanvas canvas(painter);
    paint_(canvas);
  }

 private:
  std::function<void(Canvas&)> paint_;
};

}  // namespace

MainWindow::MainWindow()
    : toUi_([this](const Message& m) {
        logic_->onPosted(m);
        emit messageHandled(m.id);
      }),
      comm_(toUi_),
      controls_(*new ClientArea([this](Canvas& c) { logic_->graph.GraphOnPaint(c); }),
                [this](int id) { onButtonClicked(id); }) {
  setWindowTitle(QString::fromUtf8(kWindowTitle));
  setCentralWidget(&controls_.client());
  // Without a window manager's frame the outer size is the client size; a
  // frame, once known, is taken off the client (fitOuterSizeOnce).
  resize(kWindowWidth, kWindowHeight);
  DoCreateRegSettingsWindow(controls_);
  DoCreateCtrlPanel(controls_);
  DoCreateStepPanel(controls_);
  // The logic makes the plot's pens and rectangles: after the controls, as
  // window creation does.
  logic_ = std::make_unique<MainWindowLogic>(controls_, comm_.toComm(), boxes_, files_);
  logic_->panel().setHost(this);
  // The panel counts the seconds it waits for the board by this timer.
  clock_.start();
  panelTimer_.setInterval(kPanelTickMs);
  connect(&panelTimer_, &QTimer::timeout,
          [this] { logic_->onTick(static_cast<uint64_t>(clock_.elapsed())); });
  panelTimer_.start();
}

std::string MainWindow::absolutePath(const char* name) {
  return QFileInfo(QString::fromUtf8(name)).absoluteFilePath().toStdString();
}

int64_t MainWindow::wallClockMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

std::string MainWindow::clockText(int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss")).toStdString();
}

void MainWindow::runsChanged() {
  if (runs_ != nullptr) runs_->reload();
}

void MainWindow::showRuns() {
  if (runs_ == nullptr)
    runs_ = new RunsDialog(
        this, logic_->panel(), [this](int64_t ms) { return clockText(ms); },
        [this] { plotChanged(); });
  runs_->show();
  runs_->raise();
  runs_->activateWindow();
}

void MainWindow::plotChanged() {
  const Rect& r = logic_->graph.rcBckgnd;
  controls_.client().update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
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
  panelTimer_.stop();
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
