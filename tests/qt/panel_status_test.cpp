// The panel's status row keeps to its two lines: a longer text is cut with
// "…" and is whole in the tooltip and to the form's reader, so that it never
// runs over the check boxes below it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <string>

#include "qt/main_window.h"
#include "ui/step_panel_layout.h"

namespace kestrion {
namespace {

class PanelStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QLabel& status() { return *qobject_cast<QLabel*>(window.controls().control(ID_PANEL_STATUS)); }
  std::string read() {
    char text[1024] = {};
    window.controls().GetWindowText(ID_PANEL_STATUS, text, sizeof text);
    return text;
  }
  // The height the label's text takes, wrapped at its width.
  int textHeight() {
    const QFontMetrics metrics(status().font());
    return metrics
        .boundingRect(status().contentsRect(), Qt::TextWordWrap | Qt::AlignLeft, status().text())
        .height();
  }

  MainWindow window;
};

TEST_F(PanelStatus, ALongTextIsCutToItsRowAndWholeInTheTooltip) {
  const std::string line =
      "Set regulator: the board took the set. Sent with limits: K 99999 \u2192 63, N 1000 "
      "\u2192 63, Beta 500 \u2192 63. Ti reads 0: the board's last set was ON-OFF, which "
      "carries the hysteresis in its place";
  window.controls().SetDlgItemText(ID_PANEL_STATUS, line.c_str());
  EXPECT_TRUE(status().text().endsWith(QChar(0x2026))) << status().text().toStdString();
  EXPECT_LE(textHeight(), status().height()) << status().text().toStdString();
  EXPECT_EQ(status().toolTip().toStdString(), line);
  EXPECT_EQ(read(), line) << "the form reads the whole text";

  const char* elsewhere = std::getenv("KESTRION_ARTIFACT_DIR");
  const QString folder = elsewhere != nullptr && *elsewhere != '\0'
                             ? QString::fromUtf8(elsewhere)
                             : QStringLiteral(KESTRION_ARTIFACT_DIR);
  QDir().mkpath(folder);
  window.clientArea()
      .grab(QRect(kPanelLeft, kPanelTop, kPanelRight - kPanelLeft, kPanelBottom - kPanelTop))
      .save(folder + QStringLiteral("/panel-status-elided.png"));
}

TEST_F(PanelStatus, AShortTextIsShownAsItIsWithoutATooltip) {
  window.controls().SetDlgItemText(ID_PANEL_STATUS, "Open: SIM");
  EXPECT_EQ(status().text(), QStringLiteral("Open: SIM"));
  EXPECT_TRUE(status().toolTip().isEmpty());
  // After a long one, a short one takes its tooltip away again.
  window.controls().SetDlgItemText(ID_PANEL_STATUS, std::string(300, 'x').c_str());
  EXPECT_FALSE(status().toolTip().isEmpty());
  window.controls().SetDlgItemText(ID_PANEL_STATUS,
                                   "Two lines fit the row: this text is long "
                                   "enough to wrap once and no more.");
  EXPECT_TRUE(status().toolTip().isEmpty());
  EXPECT_FALSE(status().text().endsWith(QChar(0x2026)));
}

}  // namespace
}  // namespace kestrion
