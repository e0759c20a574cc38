// Save plot on Win32: the GDI plot area as PNG through WIC, read back with
// WIC's decoder, and as BMP; the sizes and a few pixels of a known plot.
#include "win32/plot_image_file.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/known_store.h"
#include "common/wic_image.h"
#include "temp_folder.h"
#include "win32/export_files.h"
#include "win32/win_api.h"

namespace kestrion {
namespace {

using test::decodeWithWic;
using test::readFile;

// Client coordinates; the plot area starts at (280, 80).
struct Image : test::DecodedImage {
  // Takes client coordinates, so the tests can use the window's own numbers: at(600, 239) reads
  // image pixel (320, 159).
  uint32_t at(int x, int y) const { return pixel(x - 280, y - 80); }
};

// A 24-bit bottom-up BMP as encodeBmp writes it.
bool decodeBmp(const std::string& bytes, Image& image) {
  // A 14-byte file header and a 40-byte info header make 54 bytes, so the reads at 10, 18 and 22
  // below stay inside the string.
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return false;
  // Each byte goes through unsigned char first, since a plain char of 0x80 or more could
  // sign-extend into the higher bytes.
  const auto le = [&](std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
  };
  image.width = static_cast<int>(le(18));
  image.height = static_cast<int>(le(22));
  // Rows are padded to a multiple of four bytes: 1026 pixels take 3078 bytes, and (3078 + 3) & ~3
  // gives 3080.
  const int stride = (image.width * 3 + 3) & ~3;
  const std::size_t offset = le(10);
  // The exact match turns down a file cut short or with bytes left over, and keeps the pixel loop
  // inside the string.
  if (bytes.size() != offset + static_cast<std::size_t>(stride) * image.height) return false;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // The bottom row comes first in the file, so y 0 of a 528-row image reads row 527.
      const char* p = bytes.data() + offset + (image.height - 1 - y) * stride + 3 * x;
      image.pixels[y * image.width + x] =
          static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
          static_cast<unsigned char>(p[1]) << 8 | static_cast<unsigned char>(p[0]);
    }
  return true;
}

class SavePlot : public ::testing::Test {
 protected:
  void SetUp() override {
    // WIC is COM, so this thread needs COM before a save or a decode; TearDown closes it last.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    folder = test::makeTempFolder("kpl");
    ASSERT_FALSE(folder.empty());
    graph.GraphOnCreate();
    graph.LoadData(store.data(), 3);
  }
  void TearDown() override {
    // RemoveDirectoryA takes only an empty folder, so the files the tests write go first; a name
    // that was not written does no harm.
    for (const char* name : {"\\Ht.png", "\\Ht.bmp", "\\plot.bmp"})
      DeleteFileA((folder + name).c_str());
    RemoveDirectoryA(folder.c_str());
    CoUninitialize();
  }
  // Voltages stand at y = 344 - 21 * V: 5 V gives 239, 1 V gives 323 and 12.047 V gives 91. A
  // failed size ASSERT leaves only this function, and the calling test goes on.
  static void expectKnownPixels(const Image& image) {
    ASSERT_EQ(image.width, 1026);
    ASSERT_EQ(image.height, 528);
    EXPECT_EQ(image.at(280, 80), 0x000000u) << "background frame";
    EXPECT_EQ(image.at(285, 85), 0xFFFFFFu);
    EXPECT_EQ(image.at(290, 200), 0x1937C8u) << "vertical axis, 25 55 200";
    EXPECT_EQ(image.at(291, 91), 0x19FF05u) << "ADC 12.047 V at y 91";
    EXPECT_EQ(image.at(300, 323), 0x000000u) << "DAC 1 V at y 323";
    EXPECT_EQ(image.at(600, 239), 0xFF1905u) << "setpoint 5 V at y 239";
    EXPECT_EQ(image.at(1296, 239), 0xFFFFFFu) << "the last line stops short";
  }
  std::string folder;
  std::vector<floatMeasData> store = test::knownStore();
  Graph graph;
  PenCache pens;
  Win32ExportFiles files;
};

TEST_F(SavePlot, PngThroughWicHasTheWindowsPixels) {
  const std::string path = folder + "\\Ht.png";
  std::string saved;
  ASSERT_EQ(savePlotImage(graph, pens, path.c_str(), files, &saved), SavedPlot::Png);
  EXPECT_EQ(saved, path);
  EXPECT_EQ(readFile(path).compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  Image image;
  ASSERT_TRUE(decodeWithWic(path, image));
  expectKnownPixels(image);
}

TEST_F(SavePlot, BmpWhenAskedForAndWithTheOverlayOn) {
  graph.layers.overlay = true;
  OverlaySeries earlier;
  earlier.number = 1;
  earlier.samples = {{0, 5, 2, 0}, {1, 5, 3, 0}, {2, 5, 3, 0}};  // y 302, then 281
  graph.layers.runs = {earlier};
  const std::string path = folder + "\\plot.bmp";
  ASSERT_EQ(savePlotImage(graph, pens, path.c_str(), files, nullptr), SavedPlot::Bmp);
  Image image;
  ASSERT_TRUE(decodeBmp(readFile(path), image));
  expectKnownPixels(image);
  // The tint goes by the run's number, set to 1 above, and is packed as 0xRRGGBB to match
  // decodeBmp.
  const Rgb tint = runTint(1);
  const uint32_t expected = static_cast<uint32_t>(tint.r << 16 | tint.g << 8 | tint.b);
  EXPECT_EQ(image.at(500, 302), expected);
  EXPECT_EQ(image.at(1000, 281), expected);
}

TEST_F(SavePlot, WithoutWicAPngNameGetsABmpBesideIt) {
  const std::string png = folder + "\\Ht.png";
  std::FILE* previous = std::fopen(png.c_str(), "wb");
  ASSERT_NE(previous, nullptr);
  // Known content, so that the last check can tell whether the fallback touched the old file.
  std::fputs("previous", previous);
  std::fclose(previous);
  std::string saved;
  // An empty string is how an encoder reports that it has no PNG, and the save then turns to BMP.
  const PngEncoder noWic = [](const PlotPixels&) { return std::string(); };
  ASSERT_EQ(savePlotImage(graph, pens, png.c_str(), files, &saved, noWic), SavedPlot::Bmp);
  EXPECT_EQ(saved, folder + "\\Ht.bmp");
  Image image;
  ASSERT_TRUE(decodeBmp(readFile(saved), image));
  expectKnownPixels(image);
  EXPECT_EQ(readFile(png), "previous") << "the PNG of that name is left alone";
}

TEST_F(SavePlot, AFolderThatIsNotThereFailsAndWritesNothing) {
  // The subfolder is never created, so there is nowhere to put the file.
  const std::string path = folder + "\\missing\\Ht.png";
  EXPECT_EQ(savePlotImage(graph, pens, path.c_str(), files, nullptr), SavedPlot::Failed);
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace kestrion
