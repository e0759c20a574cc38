// Report files from export files: PNG read back, SVG parsed as XML, PDF
// checked by poppler's tools, each with both runs in it.
#include "report/report_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "linux/export_files.h"
#include "model/export_reader.h"
#include "report/png_reader.h"

namespace kestrion {
namespace {

using test::PngImage;
using test::rgb;

// An export file of a first-order step to `final` volts in `samples` samples.
void writeExport(const std::string& path, int samples, double final, double tau) {
  std::ofstream out(path, std::ios::binary);
  out << "#\tExported regulator runtime data\r\n"
         "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n";
  char line[128];
  for (int k = 0; k < samples; ++k) {
    const double y = final * (1 - std::exp(-k / tau));
    std::snprintf(line, sizeof line, "%d.000000\t5.000000\t%f\t0.000000\t%f\r\n", k, 2 * (5 - y),
                  y);
    out << line;
  }
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string run(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
    if (pclose(pipe) != 0) out += "\nexit status not 0";
  }
  return out;
}

struct TwoFiles : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.made());
    // a.txt: 255 samples to 4 V; b.txt: 100 samples to 2 V.
    writeExport(dir.string() + "/a.txt", 255, 4, 20);
    writeExport(dir.string() + "/b.txt", 100, 2, 10);
    for (const char* name : {"a.txt", "b.txt"}) {
      ReportRun r;
      r.name = name;
      int line = 0;
      ASSERT_EQ(readExportFile((dir.string() + "/" + name).c_str(), r.samples, &line),
                ExportReadError::Ok);
      r.metrics = std::string("metrics of ") + name;
      runs.push_back(r);
    }
    options.title = "PSD  K 3  Ti 0.5 s  Td 0.125 s";
    options.samplePeriodSeconds = 1.0 / 32;
  }
  std::string write(const char* name) {
    const std::string path = dir.string() + "/" + name;
    EXPECT_EQ(writeReportPlot(runs, options, path.c_str(), files), PlotFileError::Ok) << name;
    return path;
  }
  test::TempDir dir{"report"};
  PosixExportFiles files;
  std::vector<ReportRun> runs;
  ReportOptions options;
};

TEST_F(TwoFiles, PngHoldsBothRunsAtTwiceTheWindowsPixels) {
  const PngImage image(slurp(write("report.png")));
  ASSERT_TRUE(image.valid());
  // The page: 16 around the plot's 1026 x 528, 40 of title, two legend rows.
  EXPECT_EQ(image.width(), 2 * 1058);
  EXPECT_EQ(image.height(), 2 * (40 + 528 + 10 + 2 * 20 + 8));
  // Plot coordinates (x, y) land at 2 (x - 264, y - 40).
  const auto at = [&](int x, int y) { return image.at(2 * (x - 264) + 1, 2 * (y - 40) + 1); };
  // a.txt, the longer run, draws all traces (3 pixels a sample): its Y
  // settled near 4 V (y 260) in green at sample 250 (x 1040), its setpoint at
  // 5 V. b.txt (run 2) beneath in its tint, whole: near 2 V (y 302) at sample
  // 95 (x 575 to 578).
  const Rgb tint = runTint(2);
  EXPECT_EQ(at(1040, 260), rgb(25, 255, 5));
  EXPECT_EQ(at(1000, 239), rgb(255, 25, 5)) << "the setpoint at 5 V";
  EXPECT_EQ(at(576, 302), rgb(tint.r, tint.g, tint.b));
  EXPECT_EQ(at(285, 85), 0xFFFFFFu);
  // Legend swatches below the plot, in the runs' colours.
  EXPECT_EQ(at(290, 608 + 10 + 8), rgb(25, 255, 5));
  EXPECT_EQ(at(290, 608 + 10 + 20 + 8), rgb(tint.r, tint.g, tint.b));
}

TEST_F(TwoFiles, SvgParsesAsXmlWithBothRunsTraces) {
  const std::string path = write("report.svg");
  // Strokes as red,green,blue of 255 (cairo writes percentages).
  const std::string script =
      "import sys, xml.etree.ElementTree as E\n"
      "root = E.parse(sys.argv[1]).getroot()\n"
      "strokes = set()\n"
      "for e in root.iter():\n"
      "    s = e.get('stroke') or ''\n"
      "    for part in (e.get('style') or '').split(';'):\n"
      "        if part.strip().startswith('stroke:'): s = part.split(':', 1)[1].strip()\n"
      "    if s.startswith('rgb('):\n"
      "        strokes.add(','.join(str(round(float(p.strip(' %')) * 2.55))\n"
      "                             for p in s[4:-1].split(',')))\n"
      "print(root.get('width'), root.get('height'))\n"
      "print('\\n'.join(sorted(strokes)))\n";
  const std::string scriptPath = dir.string() + "/check.py";
  std::ofstream(scriptPath) << script;
  const std::string out = run("python3 " + scriptPath + " " + path + " 2>&1");
  EXPECT_EQ(out.find("exit status"), std::string::npos) << out;
  EXPECT_NE(out.find("1058pt 626pt"), std::string::npos) << out;
  const Rgb tint = runTint(2);
  const std::string tintColour =
      std::to_string(tint.r) + "," + std::to_string(tint.g) + "," + std::to_string(tint.b);
  EXPECT_NE(out.find("\n" + tintColour + "\n"), std::string::npos)
      << out << "wanted " << tintColour;
  EXPECT_NE(out.find("\n25,255,5\n"), std::string::npos) << out << "wanted the current Y";
}

TEST_F(TwoFiles, PdfIsOnePageNamingBothFiles) {
  const std::string path = write("report.pdf");
  std::string info = run("pdfinfo " + path + " 2>&1");
  for (std::size_t at; (at = info.find("  ")) != std::string::npos;) info.erase(at, 1);
  EXPECT_NE(info.find("Pages: 1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size: 1058 x 626 pts"), std::string::npos) << info;
  const std::string text = run("pdftotext " + path + " - 2>&1");
  EXPECT_NE(text.find("#1 a.txt, Y green, W red, U black: metrics of a.txt"), std::string::npos)
      << text;
  EXPECT_NE(text.find("#2 b.txt, Y: metrics of b.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("PSD K 3 Ti 0.5 s"), std::string::npos) << text;
}

TEST_F(TwoFiles, RefusalsWriteNothing) {
  EXPECT_EQ(writeReportPlot({}, options, (dir.string() + "/none.png").c_str(), files),
            PlotFileError::NoRuns);
  EXPECT_EQ(writeReportPlot(runs, options, (dir.string() + "/report.jpg").c_str(), files),
            PlotFileError::UnknownFormat);
  EXPECT_FALSE(std::ifstream(dir.string() + "/none.png").good());
  EXPECT_FALSE(std::ifstream(dir.string() + "/report.jpg").good());
  // A run without samples is named and draws nothing.
  runs.push_back(ReportRun{"empty.txt", {}, ""});
  EXPECT_EQ(writeReportPlot(runs, options, (dir.string() + "/three.png").c_str(), files),
            PlotFileError::Ok);
}

TEST_F(TwoFiles, ExportFilesToAReportWithEachFilesMetrics) {
  const std::string a = dir.string() + "/a.txt";
  const std::string b = dir.string() + "/b.txt";
  const std::string out = dir.string() + "/files.pdf";
  InputProblem problem;
  ASSERT_EQ(plotExportFiles({a, b}, options, out.c_str(), files, &problem), PlotFileError::Ok);
  const std::string text = run("pdftotext " + out + " - 2>&1");
  // a.txt: 4 (1 - exp(-k / 20)) at 1/32 s: 10-90 % in 20 ln 9 samples, 1.37 s.
  EXPECT_NE(text.find("#1 " + a + ", Y green, W red, U black: rise 1.37 s, overshoot 0.0 %"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("#2 " + b + ", Y: rise 0.69 s"), std::string::npos) << text;

  // A damaged second file: named with its line, and no report written.
  std::ofstream(b, std::ios::app) << "12.000000\t5.000000\t3.0\r\n";
  const std::string refused = dir.string() + "/refused.png";
  EXPECT_EQ(plotExportFiles({a, b}, options, refused.c_str(), files, &problem),
            PlotFileError::BadInput);
  EXPECT_EQ(problem.path, b);
  EXPECT_EQ(problem.error, ExportReadError::BadLine);
  EXPECT_EQ(problem.line, 103);
  EXPECT_FALSE(std::ifstream(refused).good());
}

}  // namespace
}  // namespace kestrion
