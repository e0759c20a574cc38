// The report page on Windows: PNG drawn by GDI and encoded by WIC, read back
// with WIC's decoder; SVG by the portable canvas; PDF refused. The same page
// as on Linux: its size, a trace in each panel, W and Y over most of the
// upper panel, and the legend's colour on the traces.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/wic_image.h"
#include "report/report_plot.h"
#include "win32/export_files.h"

namespace kestrion {
namespace {

// A first-order step to 4 of W 5 V, at 1/32 s.
ReportRun stepRun() {
  RunFile file;
  file.period = 1.0 / 32;
  file.requested = 200;
  for (unsigned k = 0; k < 200; ++k) {
    const double y = 4 * (1 - std::exp(-(k / 20.0)));
    file.samples.push_back({k, 5.0, y, 2 * (5 - y)});
  }
  completeRun(file);
  return reportRunOf("step.json", file);
}

uint32_t packed(Rgb c) {
  return static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b);
}

class ReportImage : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    char base[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof base, base), 0u);
    char name[MAX_PATH];
    ASSERT_NE(GetTempFileNameA(base, "krp", 0, name), 0u);
    DeleteFileA(name);
    ASSERT_TRUE(CreateDirectoryA(name, nullptr));
    folder = name;
  }
  void TearDown() override {
    for (const char* name : {"\\report.png", "\\report.svg", "\\report.pdf"})
      DeleteFileA((folder + name).c_str());
    RemoveDirectoryA(folder.c_str());
    CoUninitialize();
  }
  std::string folder;
  std::vector<ReportRun> runs = {stepRun()};
  ReportHeader header{"2027-01-03 18:20", "kestrion-cli 9.9"};
  Win32ExportFiles files;
};

TEST_F(ReportImage, PngThroughWicIsThePageWithItsTracesInTheirPanels) {
  const std::string path = folder + "\\report.png";
  ASSERT_EQ(writeReport(runs, header, 8, path.c_str(), files), PlotFileError::Ok);
  test::DecodedImage image;
  ASSERT_TRUE(test::decodeWithWic(path, image));
  const ReportPage page = reportPages(runs, 8, false).front();
  const Rect sheet = reportPageRect(runs, page);
  ASSERT_EQ(image.width, 2 * sheet.right);
  ASSERT_EQ(image.height, 2 * sheet.bottom);
  const ReportFrames frames = reportFrames(runs, page);
  const uint32_t colour = packed(reportColour(0));
  int top = image.height, bottom = -1, upper = 0, lower = 0, elsewhere = 0, legend = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (image.pixel(x, y) != colour) continue;
      const int ux = x / 2, uy = y / 2;
      // A wide pen's edge may touch the frame, never pass it.
      const auto in = [&](const Rect& r) {
        return ux >= r.left && ux < r.right && uy >= r.top && uy < r.bottom;
      };
      if (in(frames.upper)) {
        ++upper;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      } else if (in(frames.lower)) {
        ++lower;
      } else if (uy > frames.lower.bottom + 20) {
        ++legend;
      } else {
        ++elsewhere;
      }
    }
  EXPECT_GT(upper, 0);
  EXPECT_GT(lower, 0);
  EXPECT_GT(legend, 0) << "the legend's swatch is the traces' colour";
  EXPECT_EQ(elsewhere, 0) << "a trace left its panel";
  EXPECT_GE(bottom - top, (frames.upper.bottom - frames.upper.top)) << "W and Y fill the panel";
}

TEST_F(ReportImage, SvgIsThePageAndPdfIsRefusedWithItsReason) {
  const std::string svg = folder + "\\report.svg";
  ASSERT_EQ(writeReport(runs, header, 8, svg.c_str(), files), PlotFileError::Ok);
  const std::string text = test::readFile(svg);
  EXPECT_NE(text.find("</svg>"), std::string::npos);
  char stroke[16];
  std::snprintf(stroke, sizeof stroke, "#%06x", static_cast<unsigned>(packed(reportColour(0))));
  EXPECT_NE(text.find(stroke), std::string::npos) << "wanted " << stroke;
  EXPECT_NE(text.find("Step response \u00b7 2027-01-03 18:20 \u00b7 kestrion-cli 9.9"),
            std::string::npos);
  const std::string pdf = folder + "\\report.pdf";
  EXPECT_EQ(writeReport(runs, header, 8, pdf.c_str(), files), PlotFileError::NotHere);
  EXPECT_EQ(GetFileAttributesA(pdf.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(std::string(plotFileErrorText(PlotFileError::NotHere)).find("Linux build only"),
            std::string::npos);
}

}  // namespace
}  // namespace kestrion
