// The plot on cairo: the window's pixels for the plain plot, the layers where
// the screen has them, and the image files written whole.
#include "report/plot_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "common/known_store.h"
#include "common/temp_dir.h"
#include "linux/export_files.h"
#include "report/png_reader.h"

namespace kestrion {
namespace {

using test::PngImage;
using test::rgb;

// Loads three known samples into a graph, encodes the plot area in memory as PNG, SVG or PDF, and
// checks the result. PNG output is decoded again and probed pixel by pixel at the window's client
// coordinates, while the vector formats are checked only for their markers and width. The last
// test takes the same plot through the file-saving path, reads the PNG back from disk, and tries
// names and folders that must be refused.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// The store is declared before the graph, so it is filled before the constructor body loads from
// it and is destroyed only after the graph.
struct KnownPlot {
  KnownPlot() {
    graph.GraphOnCreate();
    graph.LoadData(store.data(), 3);
  }
  std::vector<floatMeasData> store = test::knownStore();
  Graph graph;
};

// Client coordinates to the plot area's image, which starts at (280, 80).
uint32_t at(const PngImage& image, int x, int y) {
  // The image's last pixel, (1025, 527), is therefore client (1305, 607).
  return image.at(x - 280, y - 80);
}

TEST(PlotImage, PlainPlotHasTheWindowsPixels) {
  KnownPlot plot;
  const PngImage image(encodePlotArea(plot.graph, ImageFormat::Png));
  ASSERT_TRUE(image.valid());
  EXPECT_EQ(image.width(), 1026);
  EXPECT_EQ(image.height(), 528);

  EXPECT_EQ(at(image, 280, 80), kBlack) << "background frame";
  EXPECT_EQ(at(image, 1305, 607), kBlack);
  EXPECT_EQ(at(image, 285, 85), kWhite);
  EXPECT_EQ(at(image, 290, 200), rgb(25, 55, 200)) << "vertical axis";
  EXPECT_EQ(at(image, 500, 344), rgb(25, 55, 200)) << "zero line";
  // The expected heights follow from 21 pixels per volt above the zero line at y 344: 5 V gives
  // 344 - 105 = 239, and 0.5 V gives 333.5, drawn at 333.
  EXPECT_EQ(at(image, 291, 91), rgb(25, 255, 5)) << "ADC 12.047 V at y 91";
  // The samples are 503 pixels apart, so the second one falls at 290 + 503 = 793, where the trace
  // drops vertically through y 100.
  EXPECT_EQ(at(image, 793, 100), rgb(25, 255, 5)) << "ADC step down at x 793";
  EXPECT_EQ(at(image, 800, 344), rgb(25, 255, 5)) << "ADC 0 V over the zero line";
  EXPECT_EQ(at(image, 300, 323), kBlack) << "DAC 1 V at y 323";
  EXPECT_EQ(at(image, 900, 333), kBlack) << "DAC 0.5 V at y 333";
  EXPECT_EQ(at(image, 600, 239), rgb(255, 25, 5)) << "setpoint 5 V at y 239";
  EXPECT_EQ(at(image, 1296, 239), kWhite) << "the last line stops short of x 1296";
  EXPECT_EQ(at(image, 600, 240), kWhite) << "one pixel wide";
  EXPECT_EQ(at(image, 600, 238), kWhite);
}

TEST(PlotImage, LayersDrawWhereTheCurrentTracesMappingPutsThem) {
  KnownPlot plot;  // x 290, 793, 1296
  plot.graph.layers.overlay = true;
  OverlaySeries earlier;
  earlier.number = 1;
  // The run holds 2 V until the second sample at x 793, so x 500 is still at y 302 and x 1000 is
  // at y 281.
  earlier.samples = {{0, 5, 2, 0}, {1, 5, 3, 0}, {2, 5, 3, 0}};  // y 302, then 281
  plot.graph.layers.runs = {earlier};
  plot.graph.layers.predicted = true;
  plot.graph.layers.prediction = {{0, 5, 4, 0}, {1, 5, 4, 0}, {2, 5, 4, 0}};  // y 260
  plot.graph.layers.cursor = true;
  plot.graph.layers.cursorX = 700;
  const PngImage image(encodePlotArea(plot.graph, ImageFormat::Png));
  ASSERT_TRUE(image.valid());
  const Rgb tint = runTint(1);
  EXPECT_EQ(at(image, 500, 302), rgb(tint.r, tint.g, tint.b));
  EXPECT_EQ(at(image, 1000, 281), rgb(tint.r, tint.g, tint.b));
  EXPECT_EQ(at(image, 291, 91), rgb(25, 255, 5)) << "the current trace as before";
  int dashes = 0;
  // The loop covers 380 columns: a solid line would count all of them and a missing one none, so
  // both bounds are needed.
  for (int x = 300; x < 680; ++x) dashes += at(image, x, 260) == rgb(120, 0, 170) ? 1 : 0;
  EXPECT_GT(dashes, 100);
  EXPECT_LT(dashes, 300) << "dashed, not solid";
  EXPECT_EQ(at(image, 700, 150), rgb(110, 110, 110)) << "the cursor line";
  EXPECT_EQ(at(image, 701, 150), kWhite);
}

TEST(PlotImage, SvgAndPdfOfThePlotArea) {
  KnownPlot plot;
  const std::string svg = encodePlotArea(plot.graph, ImageFormat::Svg);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("width=\"1026\""), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  const std::string pdf = encodePlotArea(plot.graph, ImageFormat::Pdf);
  EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

TEST(SavePlotArea, WritesTheFormatTheNameSaysAndReplacesWhole) {
  KnownPlot plot;
  test::TempDir dir("plot-image");
  PosixExportFiles files;
  const std::string png = dir.string() + "/Ht.PNG";
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // the save has to replace it.
  std::ofstream(png) << "previous";
  ASSERT_EQ(savePlotArea(plot.graph, png.c_str(), files), PlotFileError::Ok);
  std::ifstream in(png, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const PngImage image(bytes);
  ASSERT_TRUE(image.valid());
  EXPECT_EQ(at(image, 291, 91), rgb(25, 255, 5));

  EXPECT_EQ(savePlotArea(plot.graph, (dir.string() + "/Ht.txt").c_str(), files),
            PlotFileError::UnknownFormat);
  EXPECT_FALSE(std::ifstream(dir.string() + "/Ht.txt").good()) << "nothing written";
  EXPECT_EQ(savePlotArea(plot.graph, (dir.string() + "/no/such/Ht.svg").c_str(), files),
            PlotFileError::WriteFailed);
  ImageFormat format;
  // A name without a dot has no extension, even if it spells a format.
  EXPECT_FALSE(imageFormatForName("png", &format));
  EXPECT_FALSE(imageFormatForName(nullptr, &format));
  // The part after the last dot decides, in either case. The assertion also keeps the next line
  // from reading a format that was never set.
  ASSERT_TRUE(imageFormatForName("a.b.Svg", &format));
  EXPECT_EQ(format, ImageFormat::Svg);
}

}  // namespace
}  // namespace kestrion
