// Save plot in the Qt window: the PNG read back with Qt has the plot area's
// size and the window's pixels, overlay included; an SVG parses as XML; a
// failed write shows the export's notice; a FIFO is refused without a wait;
// every type its dialog offers is written as that type.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QXmlStreamReader>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/known_store.h"
#include "common/scripted_chooser.h"
#include "common/temp_dir.h"
#include "linux/export_files.h"
#include "qt/main_window.h"
#include "qt/qt_save_plot.h"
#include "qt/sample_buffer.h"
#include "ui/step_panel_layout.h"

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

// Every type the window's Save plot dialog offers is written as that type.
TEST(SavePlotFromTheWindow, WritesEveryTypeItsDialogOffers) {
  MainWindow window;
  window.logic().onPosted(test::sampleBuffer(50));
  test::ScriptedChooser dialogs;
  window.answerDialogsWith(&dialogs);
  window.logic().buttonClicked(ID_SAVE_PLOT);  // cancelled
  ASSERT_EQ(dialogs.asked.size(), 1u);
  const std::vector<FileType> offered = dialogs.asked[0].types;
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered[0].extension, ".png") << "the usual type first";
  const std::map<std::string, std::string> starts = {
      {".png", "\x89PNG"}, {".svg", "<?xml"}, {".pdf", "%PDF-"}};
  test::TempDir dir("qt-save-types");
  ASSERT_TRUE(dir.made());
  for (const FileType& type : offered) {
    const std::string path = dir.string() + "/plot" + type.extension;
    dialogs.answers = {path};
    window.logic().buttonClicked(ID_SAVE_PLOT);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(starts.count(type.extension), 1u) << type.extension;
    EXPECT_EQ(bytes.compare(0, starts.at(type.extension).size(), starts.at(type.extension)), 0)
        << type.extension << ": " << bytes.substr(0, 16);
  }
  window.answerDialogsWith(nullptr);
}

// A FIFO chosen in the dialog is refused at once with the export's notice,
// not waited on for a reader.
TEST(SavePlotFromTheWindow, AFifoIsRefusedWithoutWaiting) {
  MainWindow window;
  window.logic().onPosted(test::sampleBuffer(50));
  test::TempDir dir("qt-save-fifo");
  ASSERT_TRUE(dir.made());
  const std::string fifo = dir.string() + "/plot.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  test::ScriptedChooser dialogs;
  dialogs.answers = {fifo};
  window.answerDialogsWith(&dialogs);
  window.logic().buttonClicked(ID_SAVE_PLOT);
  window.answerDialogsWith(nullptr);
  std::vector<std::string> notices;
  for (QMessageBox* box : window.notifications().openBoxes())
    notices.push_back(box->text().toStdString());
  EXPECT_EQ(notices, std::vector<std::string>{"Failed to write the export file.\n"});
}

// Where a paint draws text: the two canvases' fonts differ in size, so the
// opaque background behind a label covers a little more or less of a line.
struct TextRects : Canvas {
  void Rectangle(const Rect&) override {}
  void SelectPen(const Pen&) override {}
  void MoveToEx(int, int) override {}
  void LineTo(int, int) override {}
  void SetTextColor(Rgb) override {}
  void DrawText(const char*, const Rect& r) override { rects.push_back(r); }
  bool covers(int x, int y) const {
    for (const Rect& r : rects)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  }
  std::vector<Rect> rects;
};

// The window's plot after 255 samples with the overlay and the scale on:
// every pixel the screen shows in a trace's, a run's, the axes' or the
// frame's colour has that colour in the saved PNG too, and the other way
// round (text rectangles aside).
TEST(SavePlotFromTheWindow, TheFileHoldsTheLinesTheScreenShows) {
  MainWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.logic().onPosted(test::sampleBuffer(255));
  Graph& graph = window.logic().graph;
  graph.layers.overlay = graph.layers.scale = true;
  OverlaySeries earlier;
  earlier.number = 1;
  for (int k = 0; k < 255; ++k) earlier.samples.push_back({static_cast<float>(k), 5, k / 40.0f, 0});
  graph.layers.runs = {earlier};
  window.clientArea().repaint();
  const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
  const QPoint origin = window.clientArea().mapTo(&window, QPoint(0, 0));

  test::TempDir dir("qt-save-plot");
  ASSERT_TRUE(dir.made());
  PosixExportFiles files;
  Notices notices;
  const std::string png = dir.string() + "/Ht.png";
  ASSERT_EQ(saveWindowPlot(graph, png.c_str(), files, notices), PlotFileError::Ok);
  const QImage saved(QString::fromStdString(png));
  ASSERT_EQ(saved.size(), QSize(1026, 528));

  TextRects text;
  graph.GraphOnPaint(text);
  const Rgb tint = runTint(1);
  const std::set<QRgb> lineColours = {qRgb(255, 25, 5),    qRgb(25, 255, 5),
                                      qRgb(0, 0, 0),       qRgb(25, 55, 200),
                                      qRgb(222, 222, 222), qRgb(tint.r, tint.g, tint.b)};
  int lines = 0, differing = 0;
  const Rect area = graph.rcBckgnd;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const QRgb onScreen = screen.pixel(origin.x() + x, origin.y() + y) & 0xFFFFFF;
      const QRgb inFile = saved.pixel(x - area.left, y - area.top) & 0xFFFFFF;
      const bool a = lineColours.count(onScreen | 0xFF000000u) != 0;
      const bool b = lineColours.count(inFile | 0xFF000000u) != 0;
      if ((!a && !b) || text.covers(x, y)) continue;
      ++lines;
      if (onScreen != inFile && ++differing <= 5)
        ADD_FAILURE() << x << "," << y << ": screen " << std::hex << onScreen << ", file "
                      << inFile;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(lines, 20000);
}

}  // namespace
}  // namespace kestrion
