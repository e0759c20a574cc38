// The report page around the window's plot.
#include "report/report_plot.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "model/atomic_file.h"
#include "model/step_analysis.h"
#include "model/step_summary.h"

namespace kestrion {

namespace {

// The layout is in the plot's units; kPngScale then gives a PNG two pixels for each of them.
constexpr int kMargin = 16;
constexpr int kTitleHeight = 40;  // above the plot's background
constexpr int kLegendGap = 10;
constexpr int kLegendRow = 20;
constexpr double kPngScale = 2;
constexpr Rgb kTextColour{0, 0, 0};

// Copies the samples into the form the overlay layers take. The braces fill TraceSample by
// position, so the order time, W, ADC, DAC must match its fields.
std::vector<TraceSample> traceOf(const std::vector<floatMeasData>& samples) {
  std::vector<TraceSample> trace;
  trace.reserve(samples.size());
  for (const floatMeasData& s : samples) trace.push_back({s.iTime, s.iW, s.iAdcVal, s.iDacVal});
  return trace;
}

// `name` with each byte that is not part of valid UTF-8 written as \xNN,
// so that a file name in another encoding still draws (the text API takes
// UTF-8 only) and still tells the files apart.
std::string legibleName(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(name[k]); };
    const unsigned char lead = byte(i);
    // The sequence length that the lead byte announces. 0 marks a byte that cannot start a
    // character, such as a stray continuation byte, and sends it to the escape below.
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    // The length test keeps byte(i + k) inside the name. For "caf" followed by a final 0xE9, the
    // lead announces 3 bytes but 1 is left, so length becomes 0 and the byte is written as \xE9.
    if (length > 1 && i + length <= name.size()) {
      // Setting length to 0 also ends this loop at its next test.
      for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) length = 0;
      // No overlong three- or four-byte forms, no surrogates, nothing past U+10FFFF.
      const unsigned char second = byte(i + 1);
      if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
          (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        length = 0;
    } else if (length > 1) {
      length = 0;
    }
    // Control characters and DEL are valid UTF-8 but are escaped too: a newline in a name becomes
    // \x0A.
    if (length == 1 && lead >= 0x20 && lead != 0x7F) {
      out += name[i];
      ++i;
    } else if (length > 1) {
      out.append(name, i, length);
      i += length;
    } else {
      // Room for the backslash, the x, two digits and the terminator. Only the lead byte is
      // consumed, so the scan resumes at the very next byte.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
      out += escaped;
      ++i;
    }
  }
  return out;
}

std::string titleOf(const std::vector<ReportRun>& runs, const ReportOptions& options) {
  if (!options.title.empty()) return options.title;
  std::string title = "Step response:";
  for (const ReportRun& run : runs) title += " " + legibleName(run.name);
  return title;
}

// Rows are counted from 0 below the plot: row 2 starts 10 + 2 * 20 = 50 units under its bottom
// edge. The swatch ends 8 units before the text, which is clipped at the plot's right edge.
void drawLegendRow(Canvas& canvas, const Rect& plot, int row, Rgb swatch, const std::string& text) {
  const int top = plot.bottom + kLegendGap + row * kLegendRow;
  canvas.SelectPen(Pen{swatch, PenStyle::Solid, 3});
  canvas.MoveToEx(plot.left + 4, top + 8);
  canvas.LineTo(plot.left + 30, top + 8);
  canvas.SetTextColor(kTextColour);
  canvas.DrawText(text.c_str(), Rect{plot.left + 38, top, plot.right, top + kLegendRow});
}

// Gives, for example, "#2 name, Y: metrics". A run without samples says so instead, and one with
// samples but no metrics ends after the trace names. The prefix buffer holds any int with its
// sign.
std::string legendText(int number, const ReportRun& run, const char* traces) {
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "#%d ", number);
  std::string text = prefix + legibleName(run.name) + traces;
  if (run.samples.empty())
    text += ": no samples";
  else if (!run.metrics.empty())
    text += ": " + run.metrics;
  return text;
}

}  // namespace

std::string renderReport(const std::vector<ReportRun>& runs, const ReportOptions& options,
                         ImageFormat format) {
  // Must come before the search below, which reads runs[current] and needs at least one run.
  if (runs.empty()) return std::string();
  // The longest run (the last of equal ones) draws all three traces and so
  // sets the scale; the others lie beneath it, none cut short.
  std::size_t current = 0;
  // The >= lets a later run of equal length win: sizes 200, 256, 256 choose index 2.
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (runs[i].samples.size() >= runs[current].samples.size()) current = i;
  Graph graph;
  graph.GraphOnCreate();
  const std::vector<floatMeasData>& samples = runs[current].samples;
  graph.LoadData(samples.data(), static_cast<unsigned>(samples.size()));
  graph.layers.scale = true;
  graph.layers.samplePeriodSeconds = options.samplePeriodSeconds;
  graph.layers.overlay = runs.size() > 1;
  // A series keeps its place in `runs` as its number, even though the current run is skipped: with
  // index 1 current among three, the overlays are numbered 1 and 3. The legend counts the same
  // way, so numbers and tints agree.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i == current) continue;
    OverlaySeries series;
    series.number = static_cast<int>(i + 1);
    series.samples = traceOf(runs[i].samples);
    graph.layers.runs.push_back(std::move(series));
  }

  // The page grows by one legend row a run: two runs need 10 + 40 + 8 = 58 units below the plot.
  // The space above holds the title, drawn from 30 to 6 units over the plot.
  const Rect plot = graph.rcBckgnd;
  const int rows = static_cast<int>(runs.size());
  const Rect page{plot.left - kMargin, plot.top - kTitleHeight, plot.right + kMargin,
                  plot.bottom + kLegendGap + rows * kLegendRow + kMargin / 2};
  const std::string title = titleOf(runs, options);
  return renderImage(format, page, kPngScale, [&](Canvas& canvas) {
    canvas.SetTextColor(kTextColour);
    canvas.DrawText(title.c_str(), Rect{plot.left, plot.top - 30, plot.right, plot.top - 6});
    graph.GraphOnPaint(canvas);
    for (int i = 0; i < rows; ++i) {
      // The current run's swatch takes the ADC pen's colour and its text names all three traces;
      // the others take the tint of their number and name Y alone.
      const bool all = static_cast<std::size_t>(i) == current;
      drawLegendRow(canvas, plot, i, all ? graph.hPenADC.colour : runTint(i + 1),
                    legendText(i + 1, runs[i], all ? ", Y green, W red, U black" : ", Y"));
    }
  });
}

PlotFileError writeReportPlot(const std::vector<ReportRun>& runs, const ReportOptions& options,
                              const char* outPath, ExportFiles& files) {
  // The order of the checks decides which error is reported: an unknown extension wins over an
  // empty list of runs. Nothing is written before the image is complete.
  ImageFormat format;
  if (!imageFormatForName(outPath, &format)) return PlotFileError::UnknownFormat;
  if (!canRenderImage(format)) return PlotFileError::NotHere;
  if (runs.empty()) return PlotFileError::NoRuns;
  const std::string bytes = renderReport(runs, options, format);
  if (bytes.empty()) return PlotFileError::DrawFailed;
  return writeFileAtomically(outPath, bytes.data(), bytes.size(), files)
             ? PlotFileError::Ok
             : PlotFileError::WriteFailed;
}

// Takes over the name and the samples and works out the metrics text once. With no samples,
// metrics stays empty and the legend says "no samples".
ReportRun reportRunOf(std::string name, std::vector<floatMeasData> samples, double periodSeconds) {
  ReportRun run;
  run.name = std::move(name);
  run.samples = std::move(samples);
  if (!run.samples.empty()) {
    const unsigned count = static_cast<unsigned>(run.samples.size());
    // A period of zero or less is passed on as unknown. The asked-for count given to the analysis
    // is capped at 256: a file of 100 samples gives 100, one of 300 gives 256.
    const std::optional<double> period =
        periodSeconds > 0 ? std::optional<double>(periodSeconds) : std::nullopt;
    // A file does not say how many samples were asked for: those it holds.
    const StepMetrics metrics =
        analyseStep(stepSamplesOf(run.samples.data(), count), std::min(count, 256u), period);
    run.metrics = stepSummary(metrics);
  }
  return run;
}

PlotFileError plotExportFiles(const std::vector<std::string>& paths, const ReportOptions& options,
                              const char* outPath, ExportFiles& files, InputProblem* problem) {
  // The checks of writeReportPlot are made here as well, so that a bad output name or an empty
  // list is reported before an input file is read.
  ImageFormat format;
  if (!imageFormatForName(outPath, &format)) return PlotFileError::UnknownFormat;
  if (!canRenderImage(format)) return PlotFileError::NotHere;
  if (paths.empty()) return PlotFileError::NoRuns;
  std::vector<ReportRun> runs;
  for (const std::string& path : paths) {
    std::vector<floatMeasData> samples;
    int line = 0;
    const ExportReadError error = readExportFile(path.c_str(), samples, &line);
    if (error != ExportReadError::Ok) {
      // The first file that fails ends the whole report, with its path, error and line in
      // *problem. Callers that do not need these may pass null; on other results *problem is not
      // touched.
      if (problem != nullptr) *problem = InputProblem{path, error, line};
      return PlotFileError::BadInput;
    }
    // The path as given becomes the run's name, and so appears in the legend and the default
    // title.
    runs.push_back(reportRunOf(path, std::move(samples), options.samplePeriodSeconds));
  }
  return writeReportPlot(runs, options, outPath, files);
}

}  // namespace kestrion
