// Save plot in the Qt window: the PNG read back with Qt has the plot area's
// size and the window's pixels, overlay included; an SVG parses as XML; a
// failed write shows the export's notice.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <string>
#include <vector>

#include "common/known_store.h"
#include "common/temp_dir.h"
#include "export_files.h"
#include "qt_save_plot.h"

namespace kestrion {
namespace {

struct Notices : MessageBoxView {
  void show(const char* text, const char* caption) override {
    shown.push_back(std::string(caption) + ": " + text);
  }
  std::vector<std::string> shown;
};

struct SavePlot : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.made());
    graph.GraphOnCreate();
    graph.LoadData(store.data(), 3);  // x 290, 793, 1296
  }
  QString path(const char* name) const { return QString::fromStdString(dir.string() + "/" + name); }
  test::TempDir dir{"qt-save-plot"};
  std::vector<floatMeasData> store = test::knownStore();
  Graph graph;
  PosixExportFiles files;
  Notices notices;
};

TEST_F(SavePlot, PngHasThePlotAreasSizeAndPixelsOverlayIncluded) {
  graph.layers.overlay = true;
  OverlaySeries earlier;
  earlier.number = 2;
  earlier.samples = {{0, 5, 2, 0}, {1, 5, 3, 0}, {2, 5, 3, 0}};  // y 302, then 281
  graph.layers.runs = {earlier};
  const QString png = path("Ht.png");
  ASSERT_EQ(saveWindowPlot(graph, png.toUtf8().constData(), files, notices), PlotFileError::Ok);
  EXPECT_TRUE(notices.shown.empty());

  const QImage image(png);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1026, 528));
  // Client coordinates less the area's corner (280, 80).
  const auto at = [&](int x, int y) { return image.pixelColor(x - 280, y - 80); };
  EXPECT_EQ(at(280, 80), QColor(Qt::black)) << "background frame";
  EXPECT_EQ(at(290, 200), QColor(25, 55, 200)) << "vertical axis";
  EXPECT_EQ(at(291, 91), QColor(25, 255, 5)) << "ADC 12.047 V at y 91";
  EXPECT_EQ(at(600, 239), QColor(255, 25, 5)) << "setpoint 5 V at y 239";
  const Rgb tint = runTint(2);
  EXPECT_EQ(at(500, 302), QColor(tint.r, tint.g, tint.b)) << "run 2 at 2 V";
  EXPECT_EQ(at(1000, 281), QColor(tint.r, tint.g, tint.b)) << "run 2 at 3 V";
}

TEST_F(SavePlot, SvgWhenTheNameSaysSoAndPngOtherwise) {
  const QString svg = path("plot.SVG");
  ASSERT_EQ(saveWindowPlot(graph, svg.toUtf8().constData(), files, notices), PlotFileError::Ok);
  QFile file(svg);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  ASSERT_TRUE(xml.readNextStartElement());
  EXPECT_EQ(xml.name(), QStringLiteral("svg"));
  EXPECT_EQ(xml.attributes().value("width"), QStringLiteral("1026pt"));
  while (!xml.atEnd()) xml.readNext();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();

  // A name without an image extension gets .png.
  ASSERT_EQ(saveWindowPlot(graph, path("Ht").toUtf8().constData(), files, notices),
            PlotFileError::Ok);
  EXPECT_FALSE(QImage(path("Ht.png")).isNull());
}

TEST_F(SavePlot, AFailedWriteShowsTheExportsNotice) {
  const QString missing = path("no/such/folder/Ht.png");
  EXPECT_EQ(saveWindowPlot(graph, missing.toUtf8().constData(), files, notices),
            PlotFileError::WriteFailed);
  EXPECT_EQ(notices.shown,
            std::vector<std::string>{"Notification: Failed to write the export file.\n"});
}

}  // namespace
}  // namespace kestrion
