#include "qt/main_window.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <functional>
#include <utility>

#include "kestrion_version.h"
#include "link/notices.h"
#include "link/port_return.h"
#include "qt/overlay_image.h"
#include "qt/qt_canvas.h"
#include "qt/qt_save_plot.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"

namespace kestrion {

namespace {

constexpr int kPanelTickMs = 250;

// The client area: paints through the window logic's plot, and tells where
// the mouse is over it (for the cursor read-out) and when it leaves. The plot
// covers its rectangle, so the toolkit is told the area paints opaquely and
// does not fill the window's background under the plot first; the area
// itself fills the rest of what is repainted with that background. A repaint
// that misses all the plot can touch (a control's, beside it) leaves the plot
// out.
class ClientArea final : public QWidget {
 public:
  ClientArea(std::function<void(Canvas&)> paint, std::function<const Graph&()> graph,
             std::function<void(int, int)> hover, std::function<void()> leave)
      : paint_(std::move(paint)),
        graph_(std::move(graph)),
        hover_(std::move(hover)),
        leave_(std::move(leave)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const Graph& graph = graph_();
    const QRegion background = event->region().subtracted(qRect(graph.rcBckgnd));
    for (const QRect& part : background) painter.fillRect(part, palette().window());
    if (!event->region().intersects(qRect(graph.drawn))) return;
    QPainterCanvas canvas(painter, &event->region(), &overlay_);
    paint_(canvas);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    hover_(at.x(), at.y());
  }
  void leaveEvent(QEvent*) override { leave_(); }
  // The mouse that goes straight from the plot onto a control leaves the
  // plot without leaving this widget: the control's Enter says so.
  void childEvent(QChildEvent* event) override {
    if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
    QWidget::childEvent(event);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Enter) leave_();
    return QWidget::eventFilter(watched, event);
  }

 private:
  static QRect qRect(const Rect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

  std::function<void(Canvas&)> paint_;
  std::function<const Graph&()> graph_;
  OverlayImage overlay_;  // the earlier runs, drawn once for each change
  std::function<void(int, int)> hover_;
  std::function<void()> leave_;
};

}  // namespace

MainWindow::MainWindow()
    : toUi_([this](const Message& m) {
        watchPort(m);
        logic_->onPosted(m);
        emit messageHandled(m.id);
      }),
      comm_(toUi_),
      controls_(
          *new ClientArea([this](Canvas& c) { logic_->graph.GraphOnPaint(c); },
                          [this]() -> const Graph& { return logic_->graph; },
                          [this](int x, int y) { logic_->onPlotHover(x, y); },
                          [this] { logic_->onPlotLeave(); }),
          panelTimer_,
          // Traces that leave the plot may run under the group boxes.
          [this] { return logic_ != nullptr && logic_->graph.drawn == logic_->graph.rcBckgnd; },
          [this](int id) { onButtonClicked(id); }) {
  setWindowTitle(QString::fromUtf8(kWindowTitle));
  // At the window's own size and larger the client area fills the window as
  // if there were no scroll area; smaller, it keeps the size its controls
  // need and scrolls.
  scroller_ = new QScrollArea;
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(true);
  scroller_->setWidget(&controls_.client());
  setCentralWidget(scroller_);
  // Without a window manager's frame the outer size is the client size; a
  // frame, once known, is taken off the client (fitOuterSizeOnce).
  resize(kWindowWidth, kWindowHeight);
  DoCreateRegSettingsWindow(controls_);
  DoCreateCtrlPanel(controls_);
  DoCreateStepPanel(controls_);
  // The logic makes the plot's pens and rectangles: after the controls, as
  // window creation does.
  logic_ = std::make_unique<MainWindowLogic>(controls_, comm_.toComm(), boxes_, files_);
  portChooser_ = new PortChooser(*qobject_cast<QLineEdit*>(controls_.control(ID_PORT_NAME)));
  connect(&returnWatch_, &PortReturnWatch::returned, this, &MainWindow::offerReopen);
  logic_->panel().setHost(this);
  // Without a home folder the runs are not kept (never in the root).
  if (!defaultRunFolderPath().empty()) {
    logic_->panel().keepRunsIn(&runLibrary_, std::string("kestrion ") + KESTRION_VERSION);
    // The newest runs, as the last sessions left them, once the event loop
    // runs: the window shows first, whatever the library holds.
    QTimer::singleShot(0, this, [this] { logic_->panel().reopenLibrary(); });
  }
  // The panel counts the seconds it waits for the board by this timer.
  clock_.start();
  panelTimer_.setInterval(kPanelTickMs);
  // The tick also paints the traces that wait for their frame, in one paint
  // with the panel's lines.
  connect(&panelTimer_, &QTimer::timeout, [this] {
    logic_->onTick(static_cast<uint64_t>(clock_.elapsed()));
    controls_.paintWaitingTraces();
    if (closePending_ && logic_->mayClose()) close();
  });
}

void MainWindow::ticksWanted(bool wanted) {
  if (wanted) {
    // The events from here on are dated by a tick of now.
    logic_->onTick(static_cast<uint64_t>(clock_.elapsed()));
    panelTimer_.start();
  } else {
    panelTimer_.stop();
    controls_.paintWaitingTraces();  // nothing is left for a tick that will not come
    // A close that waited for an experiment is asked again without a tick.
    if (closePending_) QTimer::singleShot(0, this, [this] { close(); });
  }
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

std::string MainWindow::localTimeText(int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms)
      .toOffsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc())
      .toString(Qt::ISODate)
      .toStdString();
}

void MainWindow::runsChanged() {
  if (runs_ != nullptr) runs_->reload();
  if (loop_ != nullptr) loop_->refresh();
}

void MainWindow::showRuns() {
  if (runs_ == nullptr)
    runs_ = new RunsDialog(
        this, logic_->panel(), [this](int64_t ms) { return clockText(ms); },
        [this] {
          logic_->panel().runsEdited();
          if (loop_ != nullptr) loop_->refresh();
        },
        files_);
  runs_->show();
  runs_->raise();
  runs_->activateWindow();
}

void MainWindow::showLoop() {
  if (loop_ == nullptr) {
    loop_ = new LoopWindow(this, controls_, logic_->panel());
    loop_->move(clientArea().mapToGlobal(QPoint(kLoopWindowLeft, kLoopWindowTop)));
  }
  loop_->refresh();
  loop_->show();
  loop_->raise();
  loop_->activateWindow();
}

std::vector<FileType> MainWindow::plotTypes() {
  return {{"PNG image", ".png"}, {"SVG image", ".svg"}, {"PDF document", ".pdf"}};
}

bool MainWindow::savePlot(const char* path, std::string* written) {
  *written = path;
  return saveWindowPlot(logic_->graph, path, files_, boxes_) == PlotFileError::Ok;
}

void MainWindow::plotChanged() {
  const Rect& r = logic_->graph.rcBckgnd;
  controls_.client().update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

MainWindow::~MainWindow() {
  delete reopenOffer_.data();
  // Before the logic it runs through goes.
  delete tune_;
  toUi_.close();
  comm_.UiEndThread();
}

void MainWindow::startCommunication() {
  comm_.UiCreateThread();
}

void MainWindow::endCommunication() {
  comm_.UiEndThread();
}

void MainWindow::showTune() {
  if (tune_ == nullptr) {
    tuneHost_ = std::make_unique<WindowTuneHost>(*logic_, controls_);
    tune_ = new QtTuneDialog(this, *tuneHost_);
  }
  tune_->show();
  tune_->raise();
  tune_->activateWindow();
}

void MainWindow::onButtonClicked(int id) {
  if (id == ID_TUNE) {
    showTune();
    return;
  }
  if (id == ID_OPEN_PORT) {
    char name[8] = {};
    controls_.GetWindowText(ID_PORT_NAME, name, sizeof name);
    lastOpenName_ = QString::fromUtf8(name);
  }
  logic_->buttonClicked(static_cast<unsigned>(id));
}

// Which port is open, and when it is lost, from the thread's messages.
void MainWindow::watchPort(const Message& m) {
  if (m.id == MSG_PORT_OPENED) {
    returnWatch_.portOpened(lastOpenName_);
    delete reopenOffer_.data();
  } else if (m.id == MSG_MSGBOX && noticeCode(m.wParam) == Notice::PortLost) {
    returnWatch_.portLost();
  }
}

// Asks, without blocking the window, whether to open the port that came
// back; yes puts its name in the port box and opens it.
void MainWindow::offerReopen(const QString& typedName) {
  delete reopenOffer_.data();
  auto* box = new QMessageBox(QMessageBox::Question, QString::fromUtf8(TXT_NOTIFICATION_CAPTION),
                              QString::fromStdString(portBackQuestion(typedName.toStdString())),
                              QMessageBox::Yes | QMessageBox::No, nullptr);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box->button(QMessageBox::Yes), &QAbstractButton::clicked, this, [this, typedName] {
    controls_.SetDlgItemText(ID_PORT_NAME, typedName.toUtf8().constData());
    onButtonClicked(ID_OPEN_PORT);
  });
  reopenOffer_ = box;
  boxes_.placeAfterOpenBoxes(*box);  // beside "COM port connection lost."
  box->show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!logic_->mayClose()) {
    closePending_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
  if (!event->isAccepted()) return;
  panelTimer_.stop();
  logic_->windowClosing();
  toUi_.close();
  emit closed();
}

void MainWindow::showEvent(QShowEvent* event) {
  keepControlsReachable();
  QMainWindow::showEvent(event);
  fitOuterSizeOnce();
}

// The client area never shrinks below what its controls and the plot cover,
// with the left margin of the controls on the right and bottom as well.
void MainWindow::keepControlsReachable() {
  const Rect& plot = logic_->graph.rcBckgnd;
  const QRect covered = clientArea().childrenRect().united(
      QRect(QPoint(plot.left, plot.top), QPoint(plot.right - 1, plot.bottom - 1)));
  const int margin = std::max(0, covered.left());
  clientArea().setMinimumSize(covered.right() + 1 + margin, covered.bottom() + 1 + margin);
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
