// The report page headless: its pages, its best run, its palette, its set
// line, and where its traces land on a recording canvas.
#include "plot/report_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/recording_canvas.h"
#include "model/settings_fields.h"

namespace kestrion {
namespace {

// A first-order step to `final` of W 5 V, its figures computed.
ReportRun stepRun(const std::string& name, double final, double tau, unsigned count = 200) {
  // The samples are filled in before completeRun and reportRunOf see the file, so the run they
  // build covers the whole step and not an empty one.
  RunFile file;
  file.period = 1.0 / 32;
  file.requested = count;
  for (unsigned k = 0; k < count; ++k) {
    // tau counts samples, not seconds: k / tau has no period in it. With tau 20 the value reaches
    // about 63 % of final at sample 20, which is 0.625 s at 32 samples a second.
    const double y = final * (1 - std::exp(-(k / tau)));
    // The last figure is twice the distance from 5, so it starts at 10 and falls as y rises. With
    // final 4 it settles near 2, and no run made here reaches 12 by itself.
    file.samples.push_back({k, 5.0, y, 2 * (5 - y)});
  }
  completeRun(file);
  return reportRunOf(name, file);
}

std::vector<ReportRun> runsOf(std::size_t n) {
  std::vector<ReportRun> runs;
  // tau goes round 10, 13, 16, 19, 22, so runs 0 and 5 have the same samples. From six runs on
  // there are equal figures, and the tests lean on the first of equals being the best.
  for (std::size_t i = 0; i < n; ++i)
    runs.push_back(stepRun("r" + std::to_string(i), 5, 10 + 3.0 * static_cast<double>(i % 5)));
  return runs;
}

struct PagesCase {
  std::size_t runs;
  // Zero counts as one run a page: the case of 5 runs at 0 a page expects the overview and then
  // five pages of one run.
  int perPage;
  bool paged;
  std::vector<std::size_t> rowsPerPage;  // the overview, when there is one, first
  bool overview;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failing parameter, so it has
// to stay in the namespace of PagesCase.
void PrintTo(const PagesCase& c, std::ostream* os) {
  *os << c.runs << " runs, " << c.perPage << " a page" << (c.paged ? "" : ", one page");
}

class ReportPages : public ::testing::TestWithParam<PagesCase> {};

TEST_P(ReportPages, SplitsRunsIntoPagesWithAnOverviewFirst) {
  const PagesCase& c = GetParam();
  const std::vector<ReportRun> runs = runsOf(c.runs);
  const std::vector<ReportPage> pages = reportPages(runs, c.perPage, c.paged);
  // This must stop the test on a mismatch, because the loop indexes rowsPerPage with the page's
  // own number.
  ASSERT_EQ(pages.size(), c.rowsPerPage.size());
  // The run that the next row has to name. It runs on across pages, so a run left out, repeated or
  // out of order fails at its row, and the last check catches runs missing at the end.
  std::size_t next = 0;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    EXPECT_EQ(pages[k].number, static_cast<int>(k + 1));
    EXPECT_EQ(pages[k].count, static_cast<int>(pages.size()));
    EXPECT_EQ(pages[k].rows.size(), c.rowsPerPage[k]) << "page " << k + 1;
    const bool overview = c.overview && k == 0;
    EXPECT_EQ(pages[k].overview, overview);
    if (overview) {
      ASSERT_EQ(pages[k].plotted.size(), 1u);
      EXPECT_EQ(pages[k].plotted[0], *bestByItae(runs));
      // The overview leaves next alone: its rows hold all the runs sorted by ITAE, and the pages
      // after it start again from run 0.
      continue;
    }
    // The other pages take the runs in order, each once.
    EXPECT_EQ(pages[k].plotted, pages[k].rows);
    for (std::size_t i : pages[k].rows) EXPECT_EQ(i, next++);
  }
  EXPECT_EQ(next, c.runs);
}

// An overview is expected only where paging gives more than one page. Nine runs at 8 a page make
// an overview of 9 rows and pages of 8 and 1; no runs at all still make one empty page.
INSTANTIATE_TEST_SUITE_P(Cases, ReportPages,
                         ::testing::Values(PagesCase{1, 8, true, {1}, false},
                                           PagesCase{8, 8, true, {8}, false},
                                           PagesCase{9, 8, true, {9, 8, 1}, true},
                                           PagesCase{3, 2, true, {3, 2, 1}, true},
                                           PagesCase{3, 1, true, {3, 1, 1, 1}, true},
                                           PagesCase{5, 0, true, {5, 1, 1, 1, 1, 1}, true},
                                           PagesCase{20, 8, false, {20}, false},
                                           PagesCase{0, 8, true, {0}, false}));

TEST(ReportBest, TheLeastKnownItaeTheFirstOfEqualOnes) {
  std::vector<ReportRun> runs = runsOf(4);
  runs[0].figures.itae = 0.9;
  runs[1].figures.itae.reset();
  runs[2].figures.itae = 0.4;
  runs[3].figures.itae = 0.4;
  EXPECT_EQ(bestByItae(runs), 2u);
  for (ReportRun& r : runs) r.figures.itae.reset();
  EXPECT_FALSE(bestByItae(runs).has_value());
}

TEST(ReportOverview, ListsEveryRunByItaeTheUnknownLast) {
  std::vector<ReportRun> runs = runsOf(4);
  runs[0].figures.itae = 0.9;
  runs[1].figures.itae.reset();
  runs[2].figures.itae = 0.2;
  runs[3].figures.itae = 0.5;
  const ReportPage overview = reportPages(runs, 2, true).front();
  // The known values in rising order are 0.2, 0.5 and 0.9, which are runs 2, 3 and 0; run 1 has
  // none and closes the list.
  EXPECT_EQ(overview.rows, (std::vector<std::size_t>{2, 3, 0, 1}));
}

// CIE L* of a colour, as a grey print shows it.
double lightness(Rgb c) {
  // Undoes the sRGB transfer curve, since the weights below hold for linear light only.
  const auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  const double y = 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
  // The result runs from 0 for black to 100 for white. The grey 150 150 150 has y of about 0.305
  // and so a lightness of about 62.
  return y > 0.008856 ? 116 * std::cbrt(y) - 16 : 903.3 * y;
}

TEST(ReportPalette, ColoursStayApartInGreyAndShowOnWhite) {
  for (std::size_t a = 0; a < kReportColours; ++a) {
    EXPECT_LE(lightness(reportColour(a)), 80) << "colour " << a << " fades on white";
    for (std::size_t b = 0; b < a; ++b) {
      const double apart = std::fabs(lightness(reportColour(a)) - lightness(reportColour(b)));
      // Pairs among the first four colours must differ by 10. From the fifth colour on, 7 is
      // enough against each earlier one, as the range below 80 gets crowded.
      EXPECT_GE(apart, a < 4 ? 10 : 7) << "colours " << b << " and " << a << " in grey";
    }
  }
  EXPECT_EQ(reportColour(kReportColours), reportColour(0));
}

TEST(ReportSetText, NamesTheTypeAndTheFieldsItSends) {
  EXPECT_EQ(reportSetText(std::nullopt), "set unknown");
  regSettings_float s{};
  s.iRegul = REGUL_PSD;
  s.iK = 3;
  s.iTi = 0.5f;
  s.iHyst = 0.25f;
  s.iW = 5;
  const std::string psd = reportSetText(s);
  EXPECT_EQ(psd.rfind("PSD  W 5 V", 0), 0u) << psd;
  EXPECT_NE(psd.find("  K 3  Ti 0.5 s  "), std::string::npos) << psd;
  // iHyst is set to 0.25 and still must not show: the regulator type picks the fields, not whether
  // they hold a value. The ON-OFF half checks the same with Ti.
  EXPECT_EQ(psd.find("Hyst"), std::string::npos) << psd;
  EXPECT_NE(psd.find(kFilterEntries[0]), std::string::npos) << psd;
  s.iRegul = findRegulatorType("ON-OFF")->value;
  const std::string onOff = reportSetText(s);
  EXPECT_EQ(onOff.rfind("ON-OFF", 0), 0u) << onOff;
  EXPECT_NE(onOff.find("Hyst 0.25 V"), std::string::npos) << onOff;
  EXPECT_EQ(onOff.find("Ti "), std::string::npos) << onOff;
}

TEST(ReportDate, TheLocalTimeToTheMinute) {
  // The offset is cut off, not applied: 22:05:13+01:00 stays 22:05 and does not become 21:05. Text
  // of another form comes back unchanged.
  EXPECT_EQ(reportDateText("2026-12-21T22:05:13+01:00"), "2026-12-21 22:05");
  EXPECT_EQ(reportDateText("yesterday"), "yesterday");
  EXPECT_EQ(reportDateText(""), "");
}

// Every point a pen of `colour` goes to.
struct Point {
  int x, y;
};
std::vector<Point> pointsOf(const test::CallRecorder& c, Rgb colour) {
  std::vector<Point> points;
  // A selected pen holds until the next pen call, so this carries over from call to call and a pen
  // of another colour clears it.
  bool ours = false;
  for (const std::string& call : c.calls) {
    std::istringstream in(call);
    std::string what;
    in >> what;
    if (what == "pen" || what == "dashed") {
      // Read as int, because a stream would take a uint8_t as one character and not as a number.
      int r, g, b;
      in >> r >> g >> b;
      ours = Rgb{uint8_t(r), uint8_t(g), uint8_t(b)} == colour;
    } else if (ours && (what == "move" || what == "line")) {
      Point p;
      in >> p.x >> p.y;
      points.push_back(p);
    }
  }
  return points;
}

bool inside(const Rect& r, Point p) {
  // right and bottom lie one past the rectangle, so the frame's own pixels are left and right - 1.
  // For 10 to 30 this accepts 11 to 28: a point on the frame counts as outside.
  return p.x > r.left && p.x < r.right - 1 && p.y > r.top && p.y < r.bottom - 1;
}

TEST(ReportDrawing, TracesStayInTheirPanelsAndTheTimeAxisEndsAtTheLastSample) {
  // The longer run ends the time axis; the shorter one stops before it.
  std::vector<ReportRun> runs = {stepRun("a", 4, 20, 256), stepRun("b", 2, 10, 100)};
  const ReportPage page = reportPages(runs, 8, true).front();
  const ReportFrames frames = reportFrames(runs, page);
  test::CallRecorder canvas;
  drawReportPage(canvas, runs, page, ReportHeader{"2027-01-03 18:20", "kestrion-cli 1"});
  const Rect page_ = reportPageRect(runs, page);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    int rightmost = 0;
    int inPanels = 0;
    for (const Point& p : pointsOf(canvas, reportColour(i))) {
      ASSERT_TRUE(p.x >= 0 && p.x < page_.right && p.y >= 0 && p.y < page_.bottom);
      if (p.y > frames.lower.bottom) continue;  // the legend and the table's swatches
      ASSERT_TRUE(inside(frames.upper, p) || inside(frames.lower, p))
          << "run " << i << " at " << p.x << "," << p.y;
      rightmost = std::max(rightmost, p.x);
      ++inPanels;
    }
    // The shorter run has 100 samples, so this asks for more than three points a sample and fails
    // if a trace is missing or cut short.
    EXPECT_GT(inPanels, 3 * 100);
    if (i == 0) {
      EXPECT_GE(rightmost, frames.upper.right - 3) << "the axis ends at its last sample";
    } else {
      // Sample 99 of an axis that ends at sample 255 lies about 39 % across, so the shorter run
      // has to end in the left half.
      EXPECT_LT(rightmost, frames.upper.left + (frames.upper.right - frames.upper.left) / 2);
    }
  }
  EXPECT_GE(canvas.find("text Step response \u00b7 2027-01-03 18:20 \u00b7 kestrion-cli 1 "), 0);
}

TEST(ReportDrawing, TheLimitIsMarkedOnlyWhenTheActuatorReachedIt) {
  for (const double top : {11.0, 12.0}) {
    ReportRun run = stepRun("a", 4, 20);
    // The run's other values start at 10 and fall, so this one sample decides whether the limit
    // was reached: 11 must leave no mark, 12 must give both the text and the grey line.
    run.samples[3].u = top;
    const std::vector<ReportRun> runs = {run};
    const ReportPage page = reportPages(runs, 8, true).front();
    test::CallRecorder canvas;
    drawReportPage(canvas, runs, page, ReportHeader{});
    const bool marked = canvas.find("text U actuator, V   (grey: the \u00b112 V limit") >= 0;
    EXPECT_EQ(marked, top == 12.0) << top;
    EXPECT_EQ(canvas.has("dashed 150 150 150"), top == 12.0) << top;
  }
}

TEST(ReportDrawing, ALongSetBreaksBetweenItsFieldsAndKeepsEveryOne) {
  // The board's grid gives sets such as this one, whose line ran past the
  // page's edge.
  regSettings_float s{};
  s.iRegul = findRegulatorType("BPSD")->value;
  s.iW = 5;
  s.iTvz = 0.03125f;
  s.iK = 10.484375f;
  s.iTi = 0.484375f;
  s.iTd = 0.046875f;
  s.iN = 8.96875f;
  s.iBeta = 1.21875f;
  s.iAwindup = 0.140625f;
  const std::string full = reportSetText(s);
  // Without this the test could pass on a set that fits one line and never needs a break.
  ASSERT_GT(full.size(), 88u) << full;
  ReportRun run = stepRun("a", 4, 20);
  run.settings = s;
  const std::vector<ReportRun> runs = {run};
  const ReportPage page = reportPages(runs, 8, true).front();
  test::CallRecorder canvas;
  drawReportPage(canvas, runs, page, ReportHeader{});
  // A text call is "text TEXT left top right bottom".
  std::string shown;
  for (const std::string& call : canvas.calls) {
    if (call.rfind("text ", 0) != 0) continue;
    std::string text = call.substr(5);
    // The text itself holds spaces, so the four coordinates are taken off from the end: "K 3 10 20
    // 200 35" becomes "K 3".
    for (int number = 0; number < 4; ++number) text.erase(text.rfind(' '));
    // Keeps only the pieces of the set line. Very short texts are passed over, since a label or
    // number elsewhere on the page could occur in it by chance.
    if (full.find(text) == std::string::npos || text.size() < 8) continue;
    EXPECT_LE(text.size(), 88u) << text;
    // A break falls on the two spaces between fields and drops them. Putting them back after each
    // piece lets the comparison below show that no field was lost, split or moved.
    shown += text + "  ";
  }
  EXPECT_EQ(shown, full + "  ");
}
}  // namespace
}  // namespace kestrion
