// Report files read back: the PNG's pixels (traces in their panels, the
// default step's W and Y over most of the upper panel, the legend's
// colours on the traces), the SVG as XML, and the PDF's pages and table
// through poppler's tools.
#include "report/report_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "linux/export_files.h"
#include "model/figures.h"
#include "model/identification.h"
#include "model/suggestion.h"
#include "report/png_reader.h"
#include "sim/board.h"

namespace kestrion {
namespace {

using test::PngImage;
using test::rgb;

// Layout rectangles come in page units, so every pixel loop and size check here multiplies by this
// factor.
constexpr int kScale = 2;  // PNG pixels a unit

// Reads in binary so the PNG bytes arrive unchanged. A file that can't be opened gives an empty
// string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns what the command prints to standard output; callers add 2>&1 to see its errors too. A
// non-zero exit appends a marker line that a test can search for, and a pipe that can't be opened
// gives an empty string.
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

regSettings_float defaultSet() {
  const regSettings_frac frac = sim::Board::defaultSettings();
  regSettings_float set{};
  Settings_frac2float2(&set, &frac);
  return set;
}

// The emulated board's plant under `set`, as a run of 256 samples would
// record it, with the model found in it.
ReportRun boardRun(const std::string& name, const regSettings_float& set) {
  // The samples are predicted from a known lag model and the model is then identified from them
  // again, so the table test can expect gain 1, T1 0.5 s and T2 0.1 s. The period must be set
  // before it is dereferenced below, and the model is stored only when identification succeeds.
  RunFile file;
  file.settings = set;
  file.period = set.iTvz;
  file.requested = 256;
  file.samples = predictStep(LagModel{1, 0.5, 0.1, 0}, set, 256).samples;
  const Identification id = identifyPlant(file.samples, *file.period);
  if (id.error == IdentifyError::None) file.model = RunModel{id.model, id.fitErrorPercent};
  completeRun(file);
  return reportRunOf(name, file);
}

std::vector<ReportRun> threeRuns() {
  std::vector<ReportRun> runs;
  regSettings_float set = defaultSet();
  // Only the gain differs between the runs. Doubling it makes 1.5 a whole number for the name, so
  // the files are K6.json, K16.json and K3.json.
  for (const float k : {3.0f, 8.0f, 1.5f}) {
    set.iK = k;
    runs.push_back(boardRun("K" + std::to_string(static_cast<int>(k * 2)) + ".json", set));
  }
  return runs;
}

const ReportHeader kHeader{"2027-01-03 18:20", "kestrion-cli 9.9"};

struct Reports : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(dir.made()); }
  // The ending of the name selects the format. A failed write is recorded but does not stop the
  // test, so the path is returned either way.
  std::string write(const std::vector<ReportRun>& runs, const char* name, int perPage = 8) {
    const std::string path = dir.string() + "/" + name;
    EXPECT_EQ(writeReport(runs, kHeader, perPage, path.c_str(), files), PlotFileError::Ok) << name;
    return path;
  }
  test::TempDir dir{"report"};
  PosixExportFiles files;
};

// The rows of the PNG, in units of the page, where `colour` lies within
// [left, right) of a frame's columns.
struct Span {
  // The start values let the first match replace both ends. With no match, bottom minus top is
  // hugely negative, so a check for a minimum height fails as it should.
  int top = 1 << 30, bottom = -1, count = 0;
};
// Scans the scaled rectangle with right and bottom excluded: units 10 to 20 cover pixel rows 20 to
// 39. Top and bottom stay in PNG pixels. Only exact colour matches count, so blended edge pixels
// are ignored.
Span spanOf(const PngImage& image, uint32_t colour, const Rect& r) {
  Span s;
  for (int y = r.top * kScale; y < r.bottom * kScale; ++y)
    for (int x = r.left * kScale; x < r.right * kScale; ++x)
      if (image.at(x, y) == colour) {
        s.top = std::min(s.top, y);
        s.bottom = std::max(s.bottom, y);
        ++s.count;
      }
  return s;
}

uint32_t packed(Rgb c) {
  return rgb(c.r, c.g, c.b);
}

TEST_F(Reports, TheDefaultStepFillsTheUpperPanelAndNoTraceLeavesItsPanel) {
  const std::vector<ReportRun> runs = {boardRun("default.json", defaultSet())};
  const PngImage image(slurp(write(runs, "one.png")));
  ASSERT_TRUE(image.valid());
  const ReportPage page = reportPages(runs, 8, false).front();
  const Rect sheet = reportPageRect(runs, page);
  EXPECT_EQ(image.width(), kScale * sheet.right);
  EXPECT_EQ(image.height(), kScale * sheet.bottom);
  const ReportFrames frames = reportFrames(runs, page);
  const uint32_t colour = packed(reportColour(0));
  const Span upper = spanOf(image, colour, frames.upper);
  // Scaled to pixels because the span is measured in pixels.
  const int height = (frames.upper.bottom - frames.upper.top) * kScale;
  EXPECT_GE(upper.bottom - upper.top, height / 2) << "W and Y use at least half the panel";
  EXPECT_GT(spanOf(image, colour, frames.lower).count, 0) << "U is drawn below";
  // Above the legend, the run's colour is only inside the two frames.
  const Rect above{0, 0, sheet.right, frames.lower.bottom + 20};
  // The two frames must account for each pixel of this colour above the cut, so a single stray
  // pixel outside them breaks the equality.
  const Span all = spanOf(image, colour, above);
  EXPECT_EQ(all.count, upper.count + spanOf(image, colour, frames.lower).count);
}

TEST_F(Reports, EachRunHasItsColourAndTheLegendsColoursAreOnTheTraces) {
  const std::vector<ReportRun> runs = threeRuns();
  const PngImage image(slurp(write(runs, "three.png")));
  ASSERT_TRUE(image.valid());
  const ReportPage page = reportPages(runs, 8, false).front();
  const ReportFrames frames = reportFrames(runs, page);
  const Rect sheet = reportPageRect(runs, page);
  // The colours below the panels (the legend and the table's swatches)
  // that are the palette's, but black, the text's.
  std::set<uint32_t> palette, below;
  for (std::size_t i = 0; i < kReportColours; ++i) palette.insert(packed(reportColour(i)));
  palette.erase(0);
  for (int y = (frames.lower.bottom + 20) * kScale; y < sheet.bottom * kScale; ++y)
    for (int x = 0; x < sheet.right * kScale; ++x)
      if (palette.count(image.at(x, y)) != 0) below.insert(image.at(x, y));
  // Blended shades are not in the palette and drop out, so the set holds one entry for each run
  // only if the runs' colours differ and all of them appear below the panels.
  ASSERT_EQ(below.size(), runs.size()) << "a colour a run";
  for (const uint32_t colour : below)
    EXPECT_GT(spanOf(image, colour, frames.upper).count, 100)
        << std::hex << colour << " is in the legend but not on a trace";
}

TEST_F(Reports, SvgIsOnePageOfXmlWithEveryRunsColour) {
  const std::string path = write(threeRuns(), "three.svg");
  // Malformed XML makes the parser raise, which ends the script with a non-zero status. Stroke
  // colours are taken from the attribute or the style, and percentages become bytes: 47.06% times
  // 2.55 rounds to 120.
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
  // The temporary stream closes at the end of this statement, so the script is completely written
  // before Python opens it.
  std::ofstream(scriptPath) << script;
  const std::string out = run("python3 " + scriptPath + " " + path + " 2>&1");
  EXPECT_EQ(out.find("exit status"), std::string::npos) << out;
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test on the printed width.
  EXPECT_EQ(out.rfind("794pt ", 0), 0u) << out;
  for (std::size_t i = 0; i < 3; ++i) {
    const Rgb c = reportColour(i);
    // The line breaks around the wanted colour force a whole-line match; without them 1,2,3 would
    // also be found inside 11,2,3.
    const std::string wanted =
        std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    EXPECT_NE(out.find("\n" + wanted + "\n"), std::string::npos) << out << "wanted " << wanted;
  }
}

std::string pdfInfo(const std::string& path) {
  std::string info = run("pdfinfo " + path + " 2>&1");
  // Removes one blank of a pair until no pair is left, so padded columns read as "Pages: 1". Line
  // breaks stay, which lets a test tell 1 page from 12.
  for (std::size_t at; (at = info.find("  ")) != std::string::npos;) info.erase(at, 1);
  return info;
}

// pdftotext's words, blanks run together.
std::string pdfText(const std::string& path, const std::string& options = "") {
  // The options go before the path because they select pages, and the lone dash sends the text to
  // standard output.
  std::string text = run("pdftotext -layout " + options + " " + path + " - 2>&1");
  // Line breaks become blanks first, so that a table row split over lines can still be found as
  // one string.
  for (char& c : text)
    if (c == '\n') c = ' ';
  for (std::size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
  return text;
}

TEST_F(Reports, PdfTableHoldsEachRunsFiguresSetModelAndTheBest) {
  const std::vector<ReportRun> runs = threeRuns();
  const std::string path = write(runs, "three.pdf");
  const std::string info = pdfInfo(path);
  EXPECT_NE(info.find("Pages: 1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  const std::string text = pdfText(path);
  EXPECT_NE(text.find("Step response \u00b7 2027-01-03 18:20 \u00b7 kestrion-cli 9.9"),
            std::string::npos)
      << text;
  const std::size_t best = *bestByItae(runs);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const StepMetrics& m = runs[i].figures;
    // Rows are numbered from 1. The figures are appended in the order of the table's columns with
    // single blanks, which is how pdfText leaves them; changing the column order means changing
    // this list.
    std::string row = "#" + std::to_string(i + 1);
    for (const Figure f : {Figure::Rise, Figure::Overshoot, Figure::Settling, Figure::Error,
                           Figure::Iae, Figure::Itae})
      row += " " + figureText(m, f);
    row += " " + fixedText(runs[i].ms, 2);
    EXPECT_NE(text.find(row), std::string::npos) << text << "\nwanted " << row;
    // The best mark stands between the run's name and its settings, so this also fails if the mark
    // is on the wrong run.
    EXPECT_NE(text.find(runs[i].name + (i == best ? " \u00b7 best by ITAE" : "") + " PSD "),
              std::string::npos)
        << text;
  }
  EXPECT_NE(text.find("K 3 Ti 0.5 s"), std::string::npos) << text;
  EXPECT_NE(text.find("Model K 1.00, T1 0.50 s, T2 0.10 s"), std::string::npos) << text;
}

TEST_F(Reports, PdfHasAPageAPerPageRunsAndAnOverviewFirst) {
  std::vector<ReportRun> runs = threeRuns();
  // A separate vector is needed because a vector must not be given its own range to insert, and
  // two calls of threeRuns would give iterators into different temporaries.
  const std::vector<ReportRun> more = threeRuns();
  runs.insert(runs.end(), more.begin(), more.end());
  runs.push_back(threeRuns()[1]);
  const std::string path = write(runs, "seven.pdf", 3);
  // Seven runs at three a page need three pages (3, 3 and 1), and the overview in front makes
  // four.
  EXPECT_NE(pdfInfo(path).find("Pages: 4\n"), std::string::npos) << pdfInfo(path);
  const std::string first = pdfText(path, "-f 1 -l 1");
  EXPECT_NE(first.find("7 runs by ITAE, the best plotted"), std::string::npos) << first;
  EXPECT_NE(first.find("page 1 of 4"), std::string::npos) << first;
  EXPECT_NE(first.find("best by ITAE"), std::string::npos) << first;
  const std::string last = pdfText(path, "-f 4 -l 4");
  EXPECT_NE(last.find("Runs 7 to 7 of 7"), std::string::npos) << last;
  // The trailing blank keeps the search to the number 6 itself.
  EXPECT_EQ(last.find("#6 "), std::string::npos) << "page 4 holds run 7 alone: " << last;
  // PNG and SVG hold every run on one page, whatever the count a page.
  EXPECT_EQ(renderReport(runs, kHeader, 3, ImageFormat::Png).empty(), false);
}

TEST_F(Reports, RefusalsWriteNothingAndARunWithoutSamplesIsListed) {
  const std::vector<ReportRun> runs = threeRuns();
  EXPECT_EQ(writeReport({}, kHeader, 8, (dir.string() + "/none.png").c_str(), files),
            PlotFileError::NoRuns);
  EXPECT_EQ(writeReport(runs, kHeader, 8, (dir.string() + "/report.jpg").c_str(), files),
            PlotFileError::UnknownFormat);
  // Opening for reading fails when the file does not exist, which shows that the refused report
  // left nothing behind.
  EXPECT_FALSE(std::ifstream(dir.string() + "/none.png").good());
  EXPECT_FALSE(std::ifstream(dir.string() + "/report.jpg").good());
  // This run has no samples, settings or model. It must still get a table entry beside the three
  // normal ones instead of being dropped or causing a refusal.
  RunFile empty;
  completeRun(empty);
  std::vector<ReportRun> withEmpty = runs;
  withEmpty.push_back(reportRunOf("empty.txt", empty));
  const std::string text = pdfText(write(withEmpty, "four.pdf"));
  EXPECT_NE(text.find("empty.txt \u00b7 no samples set unknown"), std::string::npos) << text;
}

}  // namespace
}  // namespace kestrion
