/*
 * Turns a list of runs into one report file. The runs are split into pages, each page gets a
 * rectangle, and renderPages calls back to draw them one by one; the finished bytes are then
 * written in a single step.
 */
#include "report/report_plot.h"

#include "model/atomic_file.h"

namespace kestrion {

namespace {

// A page 800 units wide becomes 1600 pixels in PNG and 600 points in PDF.
constexpr double kPngScale = 2;
constexpr double kPdfScale = 0.75;  // 96 units an inch to 72 points

}  // namespace

std::string renderReport(const std::vector<ReportRun>& runs, const ReportHeader& header,
                         int perPage, ImageFormat format) {
  if (runs.empty()) return std::string();
  const std::vector<ReportPage> pages = reportPages(runs, perPage, format == ImageFormat::Pdf);
  std::vector<Rect> rects;
  // `rects` keeps the order of `pages`, so the index handed to the drawing callback picks the
  // matching page.
  for (const ReportPage& page : pages) rects.push_back(reportPageRect(runs, page));
  return renderPages(format, rects, kPngScale, kPdfScale, [&](Canvas& canvas, std::size_t i) {
    drawReportPage(canvas, runs, pages[i], header);
  });
}

PlotFileError writeReport(const std::vector<ReportRun>& runs, const ReportHeader& header,
                          int perPage, const char* outPath, ExportFiles& files) {
  ImageFormat format;
  if (!imageFormatForName(outPath, &format)) return PlotFileError::UnknownFormat;
  if (!canRenderImage(format)) return PlotFileError::NotHere;
  // The name is judged first: a bad extension gives UnknownFormat even when there are no runs.
  if (runs.empty()) return PlotFileError::NoRuns;
  const std::string bytes = renderReport(runs, header, perPage, format);
  if (bytes.empty()) return PlotFileError::DrawFailed;
  return writeFileAtomically(outPath, bytes.data(), bytes.size(), files)
             ? PlotFileError::Ok
             : PlotFileError::WriteFailed;
}

}  // namespace kestrion
