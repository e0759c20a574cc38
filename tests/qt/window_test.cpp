// The main window on the offscreen platform: its size and title, the controls
// of the layout table, the form's access to them, notifications that leave the
// window usable, the channel from the communication thread, and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qt/main_window.h"
#include "qt/sample_buffer.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"

namespace kestrion {
namespace {

// `w` is a W whose text (read with `text`) is the caption.
template <class W, class Text>
void expectWidget(QWidget* w, const QString& caption, Text text) {
  auto* typed = qobject_cast<W*>(w);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ((typed->*text)(), caption);
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  QWidget* control(int id) { return window.controls().control(id); }
  QAbstractButton* button(int id) { return qobject_cast<QAbstractButton*>(control(id)); }
  std::vector<int> radios() {
    return {window.controls().IsDlgButtonChecked(ID_PSD),
            window.controls().IsDlgButtonChecked(ID_BPSD),
            window.controls().IsDlgButtonChecked(ID_ONOFF)};
  }
  // A click delivered to the window, as the platform would: a modal box
  // elsewhere would block it.
  void clickAtWindowLevel(int id) {
    QWidget* w = control(id);
    const QPoint inWindow = w->mapTo(&window, w->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow);
  }

  MainWindow window;
};

TEST_F(Window, OpensAtItsOuterSizeTitledAndNormal) {
  EXPECT_EQ(window.windowTitle().toStdString(), "Regulator settings Kestrion");
  EXPECT_EQ(window.frameGeometry().size(), QSize(1366, 768));
  EXPECT_EQ(window.windowState(), Qt::WindowNoState);
  // No menu or status bar: the client area is all of the inside.
  EXPECT_EQ(window.clientArea().size(), window.size());
  EXPECT_EQ(window.clientArea().mapTo(&window, QPoint(0, 0)), QPoint(0, 0));
}

// A made control is the table row: its identifier, place, class and caption.
void expectMadeFrom(const ControlSpec& spec, const std::pair<int, QWidget*>& made,
                    QWidget& client) {
  const auto& [id, w] = made;
  EXPECT_EQ(id, spec.id);
  EXPECT_EQ(w->parentWidget(), &client) << "a direct child, no layout";
  EXPECT_EQ(w->geometry(), QRect(spec.x, spec.y, spec.width, spec.height));
  EXPECT_TRUE(w->isVisible());
  const QString caption = QString::fromUtf8(spec.caption);
  switch (spec.style) {
    case StyleSet::GroupBox:
      expectWidget<QGroupBox>(w, caption, &QGroupBox::title);
      break;
    case StyleSet::Label:
      expectWidget<QLabel>(w, caption, &QLabel::text);
      break;
    case StyleSet::EditBox:
      expectWidget<QLineEdit>(w, caption, &QLineEdit::text);
      break;
    case StyleSet::PushButton:
      expectWidget<QPushButton>(w, caption, &QPushButton::text);
      break;
    case StyleSet::RadioButton:
      expectWidget<QRadioButton>(w, caption, &QRadioButton::text);
      EXPECT_FALSE(qobject_cast<QRadioButton*>(w)->isChecked());
      break;
    case StyleSet::CheckBox:
      expectWidget<QCheckBox>(w, caption, &QCheckBox::text);
      EXPECT_FALSE(qobject_cast<QCheckBox*>(w)->isChecked()) << "off at start";
      break;
    case StyleSet::ComboBox:
      ASSERT_NE(qobject_cast<QComboBox*>(w), nullptr);
      EXPECT_TRUE(qobject_cast<QComboBox*>(w)->isEditable());
      break;
  }
}

TEST_F(Window, MakesTheTableControlsAtTheirClientCoordinates) {
  const auto& made = window.controls().all();
  ASSERT_EQ(made.size(), kControlCount + kPanelControlCount);
  for (std::size_t i = 0; i < kControlCount; ++i) {
    SCOPED_TRACE(kControls[i].number);
    expectMadeFrom(kControls[i], made[i], window.clientArea());
  }
  // The panel's table follows, made by the same factory.
  for (std::size_t i = 0; i < kPanelControlCount; ++i) {
    SCOPED_TRACE(kPanelControls[i].id);
    expectMadeFrom(kPanelControls[i], made[kControlCount + i], window.clientArea());
  }
  EXPECT_EQ(qobject_cast<QLineEdit*>(control(ID_FILE_NAME))->text(), "Ht.txt");
}

TEST_F(Window, GroupBoxesLieBehindTheControlsTheyFrame) {
  const QObjectList& stack = window.clientArea().children();  // bottom first
  const auto& made = window.controls().all();
  for (const ControlSpec& spec : kControls) {
    if (spec.insideNumber == 0) continue;
    SCOPED_TRACE(spec.number);
    QWidget* member = made[spec.number - 1].second;
    QWidget* box = made[spec.insideNumber - 1].second;
    EXPECT_LT(stack.indexOf(box), stack.indexOf(member));
    if (spec.style == StyleSet::GroupBox) continue;  // an inner box has members on it
    // A click on the member reaches the member, not the box around it.
    QWidget* hit = window.clientArea().childAt(member->geometry().center());
    while (hit != nullptr && hit->parentWidget() != &window.clientArea()) hit = hit->parentWidget();
    EXPECT_EQ(hit, member);
  }
}

TEST_F(Window, FilterBoxHoldsFourEntriesAndNoSelection) {
  auto* combo = qobject_cast<QComboBox*>(control(ID_FILTER));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(combo->itemText(i), QString::fromUtf8(kFilterEntries[i]));
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(window.controls().GetComboSelection(ID_FILTER), -1);
}

// Without fonts a machine draws empty boxes, silently.
TEST_F(Window, FontsHaveGlyphsForEveryCaptionAndTheLegend) {
  std::string texts = "ADC reading DAC reading Setpoint 0123456789.,-+e";
  for (const ControlSpec& spec : kControls) texts += spec.caption;
  const std::vector<const QWidget*> painters = {&window.clientArea(), control(ID_K),
                                                control(ID_OPEN_PORT)};
  for (const QWidget* w : painters) {
    const QRawFont raw = QRawFont::fromFont(w->font());
    ASSERT_TRUE(raw.isValid());
    const QFontMetrics metrics(w->font());
    for (char c : texts) {
      if (c == ' ') continue;
      EXPECT_TRUE(raw.supportsCharacter(QChar(c))) << c;
      EXPECT_TRUE(metrics.inFont(QChar(c))) << c;
    }
    EXPECT_GT(metrics.horizontalAdvance("Regulator"), 30);
  }
}

struct RadioCase {
  const char* name;
  int before;  // checked first, 0 for none
  int check;
  std::vector<int> after;
};

void PrintTo(const RadioCase& c, std::ostream* os) {
  *os << c.name;
}

class RadioButtons : public Window, public ::testing::WithParamInterface<RadioCase> {};

TEST_P(RadioButtons, CheckOneOrClearAll) {
  const RadioCase& c = GetParam();
  if (c.before != 0) window.controls().CheckRadioButton(ID_PSD, ID_ONOFF, c.before);
  window.controls().CheckRadioButton(ID_PSD, ID_ONOFF, c.check);
  EXPECT_EQ(radios(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RadioButtons,
    ::testing::Values(RadioCase{"PSD", 0, ID_PSD, {1, 0, 0}},
                      RadioCase{"BpsdOverPsd", ID_PSD, ID_BPSD, {0, 1, 0}},
                      RadioCase{"PsdOverOnOff", ID_ONOFF, ID_PSD, {1, 0, 0}},
                      RadioCase{"BelowRangeClearsChecked", ID_BPSD, ID_PSD - 1, {0, 0, 0}},
                      RadioCase{"AboveRangeClearsChecked", ID_ONOFF, ID_ONOFF + 1, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<RadioCase>& info) { return info.param.name; });

TEST_F(Window, RadioButtonsStayExclusiveForTheUserAfterBeingCleared) {
  window.controls().CheckRadioButton(ID_PSD, ID_ONOFF, ID_BPSD);
  window.controls().CheckRadioButton(ID_PSD, ID_ONOFF, 0);
  QTest::mouseClick(button(ID_PSD), Qt::LeftButton);
  QTest::mouseClick(button(ID_ONOFF), Qt::LeftButton);
  EXPECT_EQ(radios(), (std::vector<int>{0, 0, 1}));
  QTest::mouseClick(button(ID_ONOFF), Qt::LeftButton);
  EXPECT_EQ(radios(), (std::vector<int>{0, 0, 1})) << "a click does not clear a radio button";
}

TEST_F(Window, TextQueryCopiesAtMostSizeMinusOneBytes) {
  QtControls& form = window.controls();
  form.SetDlgItemText(ID_PORT_NAME, "COM10xyz");
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(form.GetWindowText(ID_PORT_NAME, buf, 7), 6);
  EXPECT_STREQ(buf, "COM10x");
  EXPECT_EQ(form.GetWindowText(ID_PORT_NAME, buf, 1), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(form.GetWindowText(229, buf, sizeof buf), 0) << "no control carries 229";
  EXPECT_STREQ(buf, "");
  form.SetDlgItemText(ID_FILE_NAME, "M\xC3\xA4rz.txt");  // UTF-8 both ways
  EXPECT_EQ(form.GetWindowText(ID_FILE_NAME, buf, sizeof buf), 9);
  EXPECT_STREQ(buf, "M\xC3\xA4rz.txt");
}

TEST_F(Window, ComboSelectionOutsideTheListSelectsNone) {
  QtControls& form = window.controls();
  form.SetComboSelection(ID_FILTER, 2);
  EXPECT_EQ(form.GetComboSelection(ID_FILTER), 2);
  EXPECT_EQ(qobject_cast<QComboBox*>(control(ID_FILTER))->currentText(), "Back differences");
  form.SetComboSelection(ID_FILTER, 4);
  EXPECT_EQ(form.GetComboSelection(ID_FILTER), -1);
  form.SetComboSelection(ID_FILTER, 3);
  form.SetComboSelection(ID_FILTER, -1);
  EXPECT_EQ(form.GetComboSelection(ID_FILTER), -1);
}

char* heapText(const std::string& text) {
  char* block = static_cast<char*>(std::calloc(text.size() + 1, 1));
  std::memcpy(block, text.data(), text.size());
  return block;
}

TEST_F(Window, NotificationsAreOwnerlessNonModalBoxesOfTheirOwn) {
  window.logic().UiCreateMsgBox(heapText(std::string(300, 'n')));
  window.logic().UiCreateMsgBox(heapText("COM port is closed.\n"));
  const std::vector<QMessageBox*> boxes = window.notifications().openBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (QMessageBox* box : boxes) {
    EXPECT_EQ(box->windowTitle(), "Notification");
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_TRUE(box->isWindow());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
  }
  EXPECT_EQ(boxes[0]->text(), QString(255, 'n'));
  EXPECT_EQ(boxes[1]->text(), "COM port is closed.\n");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // The main window still takes clicks through the platform's event path.
  clickAtWindowLevel(ID_BPSD);
  EXPECT_EQ(radios(), (std::vector<int>{0, 1, 0}));

  QTest::mouseClick(boxes[0]->button(QMessageBox::Ok), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.notifications().openBoxes().size() == 1; }));
  EXPECT_EQ(window.notifications().openBoxes()[0]->text(), "COM port is closed.\n");
}

TEST(QtUiChannel, DeliversPostsFromAnotherThreadInOrderOnTheOwnersThread) {
  std::vector<unsigned> ids;
  std::vector<std::thread::id> threads;
  QtUiChannel channel([&](const Message& m) {
    ids.push_back(m.id);
    threads.push_back(std::this_thread::get_id());
  });
  constexpr unsigned kCount = 200;
  std::thread poster([&] {
    for (unsigned i = 0; i < kCount; ++i) EXPECT_TRUE(channel.post(Message{MSG_PROTO_IDLE + i}));
  });
  poster.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ids.size() == kCount; }));
  for (unsigned i = 0; i < kCount; ++i) EXPECT_EQ(ids[i], MSG_PROTO_IDLE + i);
  for (const std::thread::id& t : threads) EXPECT_EQ(t, std::this_thread::get_id());
}

TEST(QtUiChannel, AfterCloseNothingIsDeliveredAndPostsFail) {
  int delivered = 0;
  QtUiChannel channel([&](const Message&) { ++delivered; });
  ASSERT_TRUE(channel.post(Message{MSG_MSGBOX, 0, reinterpret_cast<uintptr_t>(heapText("x"))}));
  channel.close();  // releases the undelivered block
  EXPECT_FALSE(channel.post(Message{MSG_PROTO_IDLE}));
  QTest::qWait(50);
  EXPECT_EQ(delivered, 0);
}

// Counts the paints of the widgets it watches.
class PaintCounter final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

// The window's pixels as the screen has them: what its paints left in the
// backing store, not a fresh rendering.
QImage onScreen(QWidget& window) {
  return window.screen()->grabWindow(window.winId()).toImage();
}

using test::sampleBuffer;

// New samples that come within a frame of the last paint wait at most for the
// panel's 250 ms tick.
constexpr int kLongerThanATickMs = 300;

TEST_F(Window, SampleBuffersRepaintThePlotAloneAndLeaveTheWholeWindowsPixels) {
  // The main table's controls; the panel redraws at its tick where its lines'
  // text changed (the lines, and the box behind them). The group boxes make
  // the images they paint from once shown, before the count starts.
  // Buffers come while a port is open, and with it the panel's tick.
  window.logic().onPosted(Message{MSG_PORT_OPENED, 0, 0});
  QApplication::processEvents();
  PaintCounter controlPaints, panelPaints;
  const auto& made = window.controls().all();
  for (std::size_t i = 0; i < made.size(); ++i)
    made[i].second->installEventFilter(i < kControlCount ? &controlPaints : &panelPaints);
  PaintCounter plotPaints;
  window.clientArea().installEventFilter(&plotPaints);
  for (int count : {1, 2, 40, 255}) {
    window.logic().onPosted(sampleBuffer(count));
    QApplication::processEvents();
  }
  EXPECT_EQ(controlPaints.paints, 0) << "no control redraws for a sample buffer";
  EXPECT_EQ(panelPaints.paints, 0) << "the panel's numbers wait for its tick";
  window.logic().onTick(250);
  QApplication::processEvents();
  EXPECT_GE(panelPaints.paints, 1) << "the tick shows the numbers";
  QTest::qWait(kLongerThanATickMs);  // the traces that waited for their frame
  EXPECT_GE(plotPaints.paints, 1);
  EXPECT_EQ(controlPaints.paints, 0);

  const QImage afterBuffers = onScreen(window);
  window.clientArea().repaint();  // the whole client area, controls and all
  EXPECT_GT(controlPaints.paints, 0);
  const QImage whole = onScreen(window);
  ASSERT_FALSE(whole.isNull());
  EXPECT_EQ(afterBuffers, whole);
  // Beside the plot, where no control is, the window's background.
  EXPECT_EQ(whole.pixelColor(1336, 300), window.palette().window().color());
}

// A tick or a buffer that leaves the panel's texts as they are, and a label
// given its own text again, repaint no panel control.
TEST_F(Window, UnchangedPanelTextsRepaintNoPanelControl) {
  window.logic().onPosted(sampleBuffer(40));
  window.logic().onTick(250);
  QApplication::processEvents();
  PaintCounter panelPaints;
  const auto& made = window.controls().all();
  for (std::size_t i = kControlCount; i < made.size(); ++i)
    made[i].second->installEventFilter(&panelPaints);
  window.logic().onPosted(sampleBuffer(40));
  window.logic().onTick(500);
  window.logic().onTick(750);
  char status[256] = {};
  window.controls().GetWindowText(ID_PANEL_STATUS, status, sizeof status);
  window.controls().SetDlgItemText(ID_PANEL_STATUS, status);
  QApplication::processEvents();
  EXPECT_EQ(panelPaints.paints, 0);
}

TEST_F(Window, ClosingReleasesThePlotAndEndsTheWindowsTraffic) {
  MeasData buffer[MEAS_BUFF_LEN] = {};
  for (int i = 0; i < 3; ++i) {
    buffer[i].iTime = static_cast<uint8_t>(i);
    buffer[i].iReceived = true;
  }
  auto* copy = static_cast<MeasData*>(std::malloc(sizeof buffer));
  std::memcpy(copy, buffer, sizeof buffer);
  window.logic().onPosted(Message{MSG_MEAS_HT, reinterpret_cast<uintptr_t>(copy), 0});
  ASSERT_EQ(window.logic().graph.points, 3);

  window.startCommunication();
  QSignalSpy closed(&window, &MainWindow::closed);
  window.close();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(window.logic().graph.points, 0);
  EXPECT_EQ(window.logic().graph.iEqPt, nullptr);

  // The thread still answers a request on the closed port, but its notice
  // can no longer reach the window.
  window.logic().OnBtnClick(ID_LOAD_REGULATOR);
  window.endCommunication();
  QTest::qWait(100);
  EXPECT_TRUE(window.notifications().openBoxes().empty());
}

}  // namespace
}  // namespace kestrion
