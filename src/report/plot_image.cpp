// Plot image files: their formats, errors and writing; the drawing is the
// system's (renderImage).
#include "report/plot_image.h"

#include "model/atomic_file.h"
#include "model/file_suffix.h"

namespace kestrion {

const char* plotFileErrorText(PlotFileError error) {
  switch (error) {
    case PlotFileError::Ok:
      return "The plot was written.";
    case PlotFileError::UnknownFormat:
      return "The file name must end in .png, .svg or .pdf.";
    case PlotFileError::NoRuns:
      return "There is no trace to plot.";
    case PlotFileError::BadInput:
      return "An input file could not be read.";
    case PlotFileError::NotHere:
      return "PDF files are written by the Linux build only: name a .png or .svg file.";
    case PlotFileError::DrawFailed:
      return "The plot could not be drawn.";
    case PlotFileError::WriteFailed:
      return "Failed to write the plot file.";
  }
  // Reached only by a value that is none of the enumerators, since each case returns.
  return "Unknown error.";
}

// `*format` is set only when true is returned, so callers may pass an uninitialised variable but
// must check the result first. Only the end of the name counts: "a.png.svg" is SVG.
bool imageFormatForName(const char* path, ImageFormat* format) {
  if (path == nullptr) return false;
  if (endsWithNoCase(path, ".png"))
    *format = ImageFormat::Png;
  else if (endsWithNoCase(path, ".svg"))
    *format = ImageFormat::Svg;
  else if (endsWithNoCase(path, ".pdf"))
    *format = ImageFormat::Pdf;
  else
    return false;
  return true;
}

std::string renderImage(ImageFormat format, const Rect& page, double pngScale,
                        const std::function<void(Canvas&)>& draw) {
  // The page index is always 0 here and is dropped. A PDF scale of 1 keeps a unit a point, unlike
  // the report's pages.
  return renderPages(format, {page}, pngScale, 1, [&](Canvas& c, std::size_t) { draw(c); });
}

std::string encodePlotArea(Graph& graph, ImageFormat format) {
  // The background rectangle serves as the page, so the graph draws in its usual coordinates and
  // drawPage shifts them to the image's corner.
  return renderImage(format, graph.rcBckgnd, 1, [&](Canvas& c) { graph.GraphOnPaint(c); });
}

PlotFileError savePlotArea(Graph& graph, const char* path, ExportFiles& files) {
  ImageFormat format;
  if (!imageFormatForName(path, &format)) return PlotFileError::UnknownFormat;
  if (!canRenderImage(format)) return PlotFileError::NotHere;
  // The whole image is made in memory before the target is touched, so a failed drawing ends
  // without any file work.
  const std::string bytes = encodePlotArea(graph, format);
  if (bytes.empty()) return PlotFileError::DrawFailed;
  // The size goes along because image data may contain zero bytes.
  return writeFileAtomically(path, bytes.data(), bytes.size(), files) ? PlotFileError::Ok
                                                                      : PlotFileError::WriteFailed;
}

}  // namespace kestrion
