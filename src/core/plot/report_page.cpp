/*
 * Turns a list of step-response runs into printable report pages and draws them on a Canvas.
 * reportPages splits the runs into pages of indices, and drawReportPage draws one page: title
 * lines, two panels on one time axis, a legend and a table of figures. Pages hold positions in the
 * run list, not runs, so the list must keep its order and length from reportPages to the drawing.
 * Nothing is stored between calls: reportPageRect, reportFrames and drawReportPage each work the
 * geometry out again through layoutOf, so a page's size, frames and drawing agree as long as they
 * get the same runs and page.
 */
#include "plot/report_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "model/figures.h"
#include "model/metrics_text.h"
#include "plot/plot_axes.h"

namespace kestrion {

namespace {

// A4 portrait at 96 units an inch.
constexpr int kPageWidth = 794;
// The least height, not a fixed one: reportPageRect returns a taller page when the table needs it.
constexpr int kPageHeight = 1123;
constexpr int kMargin = 40;
constexpr int kLine = kAxisLineHeight + 2;
constexpr int kPlotLeft = kMargin + kAxisLabelWidth;
constexpr int kPlotRight = kPageWidth - kMargin;
constexpr int kPanelsTop = kMargin + 3 * kLine + 12;  // under the title lines and a panel title
constexpr int kPanelGap = kLine + 22;                 // the lower panel's title
constexpr int kUnderPanels = 2 * kLine + 16;          // the time axis' labels and title
// The legend's slots: the key takes two, each run one.
constexpr int kLegendSlot = 68;
// Whole slots only: (754 - 40) / 68 gives 10 a line.
constexpr int kLegendSlots = (kPlotRight - kMargin) / kLegendSlot;
constexpr int kLegendKey = 2;
constexpr int kSwatch = 26;
constexpr int kFigureLeft = kMargin + 72;           // after the swatch and the number
constexpr int kDetailLeft = kMargin + kSwatch + 6;  // a row's name, set and model
constexpr double kValueMargin = 0.05;
// The panel title in drawPlots spells this limit out as text, so the two have to change together.
constexpr double kLimitV = 12.0;
// The panels' heights: the upper takes 70 % of the room the table leaves,
// within these bounds; past them the page grows.
constexpr int kUpperMin = 180, kUpperMax = 360;
constexpr int kLowerMin = 80, kLowerMax = 150;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kLimit{150, 150, 150};
constexpr Rgb kPalette[kReportColours] = {
    {0x33, 0x22, 0x88}, {0xE6, 0x9F, 0x00}, {0x11, 0x77, 0x33}, {0xD5, 0x5E, 0x00},
    {0x88, 0x22, 0x55}, {0x88, 0xCC, 0xEE}, {0x44, 0xAA, 0x99}, {0x00, 0x00, 0x00},
};

// The table's columns from left to right. Ms comes from the run's own ms field rather than its
// figures, so it has no entry here and is added to the count as the last column.
constexpr Figure kColumns[] = {Figure::Rise,  Figure::Overshoot, Figure::Settling,
                               Figure::Error, Figure::Iae,       Figure::Itae};
constexpr int kColumnCount = static_cast<int>(sizeof kColumns / sizeof kColumns[0]) + 1;  // Ms
// (754 - 112) / 7 gives 91 units a column; drawTable leaves 4 of them free between neighbours.
constexpr int kColumnWidth = (kPlotRight - kFigureLeft) / kColumnCount;

// The canvases cannot measure text, so a set too long for the row breaks
// between its fields, at a length that fits the widest of their fonts.
constexpr std::size_t kDetailChars = 88;
// Two characters long, and brokenBetweenFields counts on that where it adds 2 to a length or a
// position.
constexpr const char* kFieldGap = "  ";

// Fills each line greedily. After 60 characters a field of 26 still fits (60 + 2 + 26 = 88), while
// one of 27 starts a new line. A field is never split, so one longer than kDetailChars gets a line
// to itself and overruns the limit. Empty text gives one empty line, not none, and that line still
// takes up height in the row.
std::vector<std::string> brokenBetweenFields(const std::string& text) {
  std::vector<std::string> lines(1);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t gap = text.find(kFieldGap, at);
    const std::string field = text.substr(at, gap == std::string::npos ? gap : gap - at);
    std::string& line = lines.back();
    if (!line.empty() && line.size() + 2 + field.size() > kDetailChars)
      lines.push_back(field);
    else
      line += (line.empty() ? "" : kFieldGap) + field;
    at = gap == std::string::npos ? text.size() : gap + 2;
  }
  return lines;
}

// Under a row's figures: its set, and the model when there is one.
std::vector<std::string> detailLines(const ReportRun& run) {
  std::vector<std::string> lines = brokenBetweenFields(reportSetText(run.settings));
  if (run.model) lines.push_back(modelText(run.model->model, run.model->fitErrorPercent));
  return lines;
}

// The figures and the name, then the details.
constexpr int kTableLine = kAxisLineHeight;
// Has to match what drawTable draws: one line of figures, one for the name, then the detail lines.
// The 6 is the space before the next row.
int rowHeight(const ReportRun& run) {
  return static_cast<int>(2 + detailLines(run).size()) * kTableLine + 6;
}

// Positions on the page, y growing downwards. The bottom is where the table's last row ends,
// without the page's lower margin.
struct Layout {
  Rect upper, lower;
  int legendTop, tableTop, bottom;
};

Layout layoutOf(const std::vector<ReportRun>& runs, const ReportPage& page) {
  // Rounds up to whole lines: eight plotted runs and the key fill 10 slots and one line, a ninth
  // run opens a second.
  const int legendLines =
      (kLegendKey + static_cast<int>(page.plotted.size()) + kLegendSlots - 1) / kLegendSlots;
  // The same kLine + 8 that drawTable moves down before its first row, as kLine + 2 and then 6.
  int rows = kLine + 8;  // the table's head and its rule
  for (std::size_t i : page.rows) rows += rowHeight(runs[i]);
  // Everything on the page except the two panels, with the lower margin included.
  const int others =
      kPanelsTop + kPanelGap + kUnderPanels + legendLines * kLine + 24 + rows + kMargin;
  const int room = kPageHeight - others;
  // With 400 units of room the panels get 280 and 120. With 600 both stop at their upper bounds,
  // 360 and 150, and the rest stays blank below the table. With 100, or a negative room under a
  // long table, they keep 180 and 80 and the page grows.
  const int upper = std::clamp(room * 7 / 10, kUpperMin, kUpperMax);
  const int lower = std::clamp(room - upper, kLowerMin, kLowerMax);
  Layout l;
  l.upper = Rect{kPlotLeft, kPanelsTop, kPlotRight, kPanelsTop + upper};
  l.lower =
      Rect{kPlotLeft, l.upper.bottom + kPanelGap, kPlotRight, l.upper.bottom + kPanelGap + lower};
  l.legendTop = l.lower.bottom + kUnderPanels;
  l.tableTop = l.legendTop + legendLines * kLine + 24;
  l.bottom = l.tableTop + rows;
  return l;
}

// True for an empty list too, so a page without runs has its time axis titled in seconds.
bool allTimed(const std::vector<ReportRun>& runs, const std::vector<std::size_t>& indices) {
  return std::all_of(indices.begin(), indices.end(),
                     [&](std::size_t i) { return runs[i].period.has_value(); });
}

// A run's time at a sample: seconds when every plotted run has its period,
// else samples.
struct TimeScale {
  // While this is true, of() reads the run's period without checking it, so it may only be given
  // runs that allTimed covered: the page's plotted ones.
  bool seconds;
  double of(const ReportRun& run, const StepSample& s) const {
    return seconds ? s.number * *run.period : s.number;
  }
};

// Starts inverted, with low above high, so the first finite value sets both ends and an untouched
// range can be told as empty. Infinities and NaN are skipped, as one of them would spoil the whole
// axis.
struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void take(double v) {
    if (!std::isfinite(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  bool empty() const { return low > high; }
  // With a margin of kValueMargin of the span each side; a flat range gets
  // half a volt each side.
  Range widened() const {
    // A range of 0 to 10 becomes -0.5 to 10.5, a flat one at 2 becomes 1.5 to 2.5. An empty one
    // becomes -1 to 1, so an axis built from the result has a span above zero.
    if (empty()) return Range{-1, 1};
    const double pad = high > low ? (high - low) * kValueMargin : 0.5;
    return Range{low - pad, high + pad};
  }
};

void drawPanelTitle(Canvas& c, const Rect& panel, const std::string& text) {
  drawLabel(c, text, kMargin, panel.top - kLine - 4, kPlotRight - kMargin, kBlack);
}

// A value series as a line through its samples (held: as a staircase), which
// breaks where samples are missing.
template <typename Value>
void drawSeries(Canvas& c, const ReportRun& run, const TimeScale& time, const Axis& x,
                const Axis& y, Value value, bool held) {
  bool drawing = false;
  unsigned previousNumber = 0;
  int previousY = 0;
  for (const StepSample& s : run.samples) {
    const int px = x.at(time.of(run, s));
    const int py = y.at(value(s));
    // Only the direct successor of the previous sample number is joined to it; the first sample, a
    // gap or a repeated number starts a new stretch. A sample with no neighbour on either side
    // therefore gets no line.
    if (drawing && s.number == previousNumber + 1) {
      // A held value keeps its old level up to the new sample's x and only then jumps, which makes
      // the step's corner.
      if (held) c.LineTo(px, previousY);
      c.LineTo(px, py);
    } else {
      c.MoveToEx(px, py);
    }
    drawing = true;
    previousNumber = s.number;
    previousY = py;
  }
}

// Both panels share the time axis, so drawPlots asks for labels under the lower one only. The
// lines stop one unit inside the panel's edges.
void drawTimeGrid(Canvas& c, const Rect& r, const Axis& x, const Ticks& ticks, bool labels) {
  for (int i = 0; i < ticks.count; ++i) {
    const int px = x.at(ticks.at(i));
    c.SelectPen(Pen{kAxisGrid});
    drawLine(c, px, r.top + 1, px, r.bottom - 1);
    if (!labels) continue;
    char label[32];
    formatTick(label, sizeof label, ticks.at(i), ticks.step, "");
    drawLabel(c, label, px - 12, r.bottom + 3, 40, kAxisText);
  }
}

void drawPlots(Canvas& c, const std::vector<ReportRun>& runs, const ReportPage& page,
               const Layout& l, std::optional<std::size_t> best) {
  // One run without a period puts the whole page in samples, since runs timed in different units
  // could not share an axis.
  const TimeScale time{allTimed(runs, page.plotted)};
  // W and Y share the upper panel and so one range; U has its own. All plotted runs are gathered
  // before any axis is made, so that each curve fits.
  Range t, wy, u;
  for (std::size_t i : page.plotted) {
    for (const StepSample& s : runs[i].samples) {
      t.take(time.of(runs[i], s));
      wy.take(s.w);
      wy.take(s.y);
      u.take(s.u);
    }
  }
  if (t.empty()) t = Range{0, 1};
  // A single sample time would leave an axis of no width, so it is given one unit.
  if (t.high <= t.low) t.high = t.low + 1;
  // The actuator's limits are marked (and so inside the panel) when reached.
  const bool upperLimit = !u.empty() && u.high >= kActuatorLimitShareLevelV;
  const bool lowerLimit = !u.empty() && u.low <= -kActuatorLimitShareLevelV;
  // Has to come before the range is widened, so that the limit's line lies inside the panel with a
  // margin beyond it.
  if (upperLimit) u.take(kLimitV);
  if (lowerLimit) u.take(-kLimitV);
  const Range values = wy.widened();
  const Range actuator = u.widened();

  const Axis x{t.low, t.high, l.upper.left + 1, l.upper.right - 2};
  // The low value goes with the panel's bottom and the high one with its top, because y grows
  // downwards on the canvas.
  const Axis yUpper{values.low, values.high, l.upper.bottom - 2, l.upper.top + 1};
  const Axis yLower{actuator.low, actuator.high, l.lower.bottom - 2, l.lower.top + 1};
  const Ticks timeTicks = niceTicks(t.low, t.high, 10);

  drawPanelTitle(c, l.upper, "Y output (solid) and W setpoint (dashed), V");
  drawValueGrid(c, l.upper, yUpper, niceTicks(values.low, values.high, 8), "");
  drawTimeGrid(c, l.upper, x, timeTicks, false);
  std::string lowerTitle = "U actuator, V";
  if (upperLimit || lowerLimit) lowerTitle += "   (grey: the \u00b112 V limit it reached)";
  drawPanelTitle(c, l.lower, lowerTitle);
  drawValueGrid(c, l.lower, yLower, niceTicks(actuator.low, actuator.high, 4), "");
  drawTimeGrid(c, l.lower, x, timeTicks, true);
  drawLabel(c, time.seconds ? "time, s" : "time, samples", (kPlotLeft + kPlotRight) / 2 - 30,
            l.lower.bottom + kLine + 4, 120, kBlack);
  // Drawn before the runs, so that a curve running along the limit stays visible on top of its
  // line.
  for (const bool upper : {true, false}) {
    if (!(upper ? upperLimit : lowerLimit)) continue;
    const int py = yLower.at(upper ? kLimitV : -kLimitV);
    c.SelectPen(Pen{kLimit, PenStyle::Dashed, 1});
    drawLine(c, l.lower.left + 1, py, l.lower.right - 1, py);
  }

  // The best run last, so that it lies on top.
  std::vector<std::size_t> order = page.plotted;
  // Stable, so the other runs keep their order. Without a best run the comparison with the empty
  // optional holds for each index and nothing moves.
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return i != best; });
  for (std::size_t i : order) {
    const ReportRun& run = runs[i];
    const int width = i == best ? 3 : 2;
    c.SelectPen(Pen{reportColour(i), PenStyle::Dashed, width});
    drawSeries(
        c, run, time, x, yUpper, [](const StepSample& s) { return s.w; }, true);
    c.SelectPen(Pen{reportColour(i), PenStyle::Solid, width});
    drawSeries(
        c, run, time, x, yUpper, [](const StepSample& s) { return s.y; }, false);
    // Still uses the solid pen selected for Y, so a run has the same colour and width in both
    // panels.
    drawSeries(
        c, run, time, x, yLower, [](const StepSample& s) { return s.u; }, true);
  }
}

std::string runLabel(std::size_t index) {
  return "#" + std::to_string(index + 1);
}

void drawSwatch(Canvas& c, int x, int y, Rgb colour, PenStyle style) {
  c.SelectPen(Pen{colour, style, 2});
  drawLine(c, x, y, x + kSwatch, y);
}

// The key, then a swatch and a number a run, wrapped at the page's width.
void drawLegend(Canvas& c, const ReportPage& page, const Layout& l) {
  const int y = l.legendTop;
  drawSwatch(c, kMargin, y + kLine / 2, kAxisText, PenStyle::Solid);
  drawLabel(c, "Y", kMargin + kSwatch + 6, y, 30, kBlack);
  drawSwatch(c, kMargin + 56, y + kLine / 2, kAxisText, PenStyle::Dashed);
  drawLabel(c, "W", kMargin + 56 + kSwatch + 6, y, 30, kBlack);
  for (std::size_t k = 0; k < page.plotted.size(); ++k) {
    const std::size_t i = page.plotted[k];
    // The ninth plotted run has k = 8 and so slot 10, which is the first place of the second line.
    // layoutOf reserves its lines by the same count.
    const int slot = kLegendKey + static_cast<int>(k);
    const int x = kMargin + (slot % kLegendSlots) * kLegendSlot;
    const int top = y + (slot / kLegendSlots) * kLine;
    // The colour follows the run's index in the whole list, not its place on this page, so legend,
    // curves and table agree.
    drawSwatch(c, x, top + kLine / 2, reportColour(i), PenStyle::Solid);
    drawLabel(c, runLabel(i), x + kSwatch + 6, top, kLegendSlot - kSwatch - 8, kBlack);
  }
}

void drawTable(Canvas& c, const std::vector<ReportRun>& runs, const ReportPage& page,
               const Layout& l, std::optional<std::size_t> best) {
  int top = l.tableTop;
  drawLabel(c, "Run", kMargin, top, kFigureLeft - kMargin, kBlack);
  for (int k = 0; k < kColumnCount; ++k) {
    const bool ms = k == kColumnCount - 1;
    drawLabel(c, ms ? std::string("Ms") : figureTitle(kColumns[k]), kFigureLeft + k * kColumnWidth,
              top, kColumnWidth - 4, kBlack);
  }
  top += kLine + 2;
  c.SelectPen(Pen{kBlack});
  drawLine(c, kMargin, top, kPlotRight, top);
  top += 6;
  for (std::size_t i : page.rows) {
    const ReportRun& run = runs[i];
    drawSwatch(c, kMargin, top + kTableLine / 2, reportColour(i), PenStyle::Solid);
    drawLabel(c, runLabel(i), kMargin + kSwatch + 6, top, kFigureLeft - kMargin - kSwatch - 6,
              kBlack);
    for (int k = 0; k < kColumnCount; ++k) {
      // The last k is the Ms column and lies past the end of kColumns, so it must not be used as
      // an index there.
      const std::string value =
          k < kColumnCount - 1 ? figureText(run.figures, kColumns[k]) : fixedText(run.ms, 2);
      drawLabel(c, value, kFigureLeft + k * kColumnWidth, top, kColumnWidth - 4, kBlack);
    }
    std::string name = run.name;
    if (i == best) name += "  \u00b7 best by ITAE";
    if (run.samples.empty()) name += "  \u00b7 no samples";
    std::vector<std::string> lines = detailLines(run);
    lines.insert(lines.begin(), name);
    // The figures stand on the row's first line, so the name goes one line below them and the
    // details follow.
    for (std::size_t k = 0; k < lines.size(); ++k)
      drawLabel(c, lines[k], kDetailLeft, top + static_cast<int>(k + 1) * kTableLine,
                kPlotRight - kDetailLeft, kAxisText);
    top += rowHeight(run);
  }
}

std::string subtitle(const std::vector<ReportRun>& runs, const ReportPage& page,
                     std::optional<std::size_t> best) {
  const std::size_t n = runs.size();
  std::string text = std::to_string(n) + (n == 1 ? " run" : " runs");
  if (page.overview) {
    text += " by ITAE, the best plotted";
  } else if (page.count > 1) {
    // The rows are not empty here: the only page without rows is the one made for an empty run
    // list, and its count is 1. With 25 runs, 10 a page, the last page reads "Runs 21 to 25 of
    // 25".
    text = "Runs " + std::to_string(page.rows.front() + 1) + " to " +
           std::to_string(page.rows.back() + 1) + " of " + std::to_string(n);
  }
  if (best)
    text += "; best by ITAE " + runLabel(*best) + " (" +
            figureText(runs[*best].figures, Figure::Itae) + ")";
  return text;
}

}  // namespace

// Keeps the ten characters before the T and the five after it, so hours and minutes stay and
// seconds or a zone are dropped. Text that is too short or has no T at that place is returned
// unchanged.
std::string reportDateText(const std::string& localTime) {
  if (localTime.size() < 16 || localTime[10] != 'T') return localTime;
  return localTime.substr(0, 10) + " " + localTime.substr(11, 5);
}

// Colours repeat after kReportColours runs; the run number beside each swatch tells such runs
// apart.
Rgb reportColour(std::size_t index) {
  return kPalette[index % kReportColours];
}

// Returns an index into runs, or nothing when no run has the figure. The strict comparison leaves
// the earlier of two equal runs as the best, which is also the one the overview's stable sort
// lists first.
std::optional<std::size_t> bestByItae(const std::vector<ReportRun>& runs) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::optional<double>& itae = runs[i].figures.itae;
    if (itae && (!best || *itae < *runs[*best].figures.itae)) best = i;
  }
  return best;
}

// Unpaged, the page size is the number of runs, so there is one page and no overview. Paged, 25
// runs at 10 a page give four pages: the overview and pages of 10, 10 and 5. A perPage below 1
// counts as 1, so the loop over the runs moves on.
std::vector<ReportPage> reportPages(const std::vector<ReportRun>& runs, int perPage, bool paged) {
  const std::size_t per = paged ? static_cast<std::size_t>(std::max(perPage, 1))
                                : std::max<std::size_t>(runs.size(), 1);
  std::vector<ReportPage> pages;
  if (runs.size() > per) {
    ReportPage overview;
    overview.overview = true;
    // If no run has an ITAE, the first run is plotted instead.
    overview.plotted = {bestByItae(runs).value_or(0)};
    for (std::size_t i = 0; i < runs.size(); ++i) overview.rows.push_back(i);
    // By ITAE, the unknown last, the given order among equals.
    std::stable_sort(overview.rows.begin(), overview.rows.end(), [&](std::size_t a, std::size_t b) {
      const std::optional<double>& x = runs[a].figures.itae;
      const std::optional<double>& y = runs[b].figures.itae;
      // Two unknown values compare false both ways and so count as equal, which a sort's ordering
      // requires.
      return x && (!y || *x < *y);
    });
    pages.push_back(std::move(overview));
  }
  // The second condition lets an empty run list still produce one page, with nothing plotted and
  // no rows.
  for (std::size_t first = 0; first < runs.size() || pages.empty(); first += per) {
    ReportPage page;
    for (std::size_t i = first; i < std::min(runs.size(), first + per); ++i) {
      page.plotted.push_back(i);
      page.rows.push_back(i);
    }
    pages.push_back(std::move(page));
    if (runs.empty()) break;
  }
  // Numbered last, since the count is known only once all pages exist.
  for (std::size_t k = 0; k < pages.size(); ++k) {
    pages[k].number = static_cast<int>(k + 1);
    pages[k].count = static_cast<int>(pages.size());
  }
  return pages;
}

Rect reportPageRect(const std::vector<ReportRun>& runs, const ReportPage& page) {
  // The layout's bottom plus the margin is all the fixed parts plus both panels, so the page
  // exceeds A4 only when the panels' least heights do not fit the room left.
  return Rect{0, 0, kPageWidth, std::max(kPageHeight, layoutOf(runs, page).bottom + kMargin)};
}

// The panels' rectangles exactly as drawReportPage places them for the same runs and page.
ReportFrames reportFrames(const std::vector<ReportRun>& runs, const ReportPage& page) {
  const Layout l = layoutOf(runs, page);
  return ReportFrames{l.upper, l.lower};
}

void drawReportPage(Canvas& canvas, const std::vector<ReportRun>& runs, const ReportPage& page,
                    const ReportHeader& header) {
  // A lone run is not marked as best, as there is nothing to compare it with. The choice is made
  // over all runs, so a page may name a best run that it does not plot itself.
  const std::optional<std::size_t> best = runs.size() > 1 ? bestByItae(runs) : std::nullopt;
  std::string title = "Step response";
  if (!header.date.empty()) title += " \u00b7 " + header.date;
  if (!header.host.empty()) title += " \u00b7 " + header.host;
  drawLabel(canvas, title, kMargin, kMargin - 8, kPlotRight - kMargin - 100, kBlack);
  if (page.count > 1)
    drawLabel(canvas, "page " + std::to_string(page.number) + " of " + std::to_string(page.count),
              kPlotRight - 90, kMargin - 8, 90, kAxisText);
  drawLabel(canvas, subtitle(runs, page, best), kMargin, kMargin - 8 + kLine, kPlotRight - kMargin,
            kAxisText);
  const Layout layout = layoutOf(runs, page);
  drawPlots(canvas, runs, page, layout, best);
  drawLegend(canvas, page, layout);
  drawTable(canvas, runs, page, layout, best);
}

}  // namespace kestrion
