// Plot images through cairo's PNG, SVG and PDF surfaces.
#include "report/plot_image.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "model/atomic_file.h"
#include "model/file_suffix.h"
#include "report/cairo_canvas.h"

namespace kestrion {

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A white page, the drawing, and every error cairo met on the way.
bool drawPage(cairo_surface_t* surface, const Rect& page, double scale,
              const std::function<void(Canvas&)>& draw) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -page.left, -page.top);
  {
    CairoCanvas canvas(cr);
    draw(canvas);
  }
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  return drawn;
}

}  // namespace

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
    case PlotFileError::DrawFailed:
      return "The plot could not be drawn.";
    case PlotFileError::WriteFailed:
      return "Failed to write the plot file.";
  }
  return "Unknown error.";
}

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
  std::string bytes;
  const int width = page.right - page.left;
  const int height = page.bottom - page.top;
  if (width <= 0 || height <= 0) return bytes;
  cairo_surface_t* surface = nullptr;
  double scale = 1;
  switch (format) {
    case ImageFormat::Png:
      scale = pngScale > 0 ? pngScale : 1;
      surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width * scale),
                                           static_cast<int>(height * scale));
      break;
    case ImageFormat::Svg:
      surface = cairo_svg_surface_create_for_stream(appendBytes, &bytes, width, height);
      break;
    case ImageFormat::Pdf:
      surface = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width, height);
      break;
  }
  bool ok =
      cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && drawPage(surface, page, scale, draw);
  if (ok && format == ImageFormat::Png)
    ok = cairo_surface_write_to_png_stream(surface, appendBytes, &bytes) == CAIRO_STATUS_SUCCESS;
  // SVG and PDF surfaces write their last bytes when finished.
  cairo_surface_finish(surface);
  ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) bytes.clear();
  return bytes;
}

std::string encodePlotArea(Graph& graph, ImageFormat format) {
  return renderImage(format, graph.rcBckgnd, 1, [&](Canvas& c) { graph.GraphOnPaint(c); });
}

PlotFileError savePlotArea(Graph& graph, const char* path, ExportFiles& files) {
  ImageFormat format;
  if (!imageFormatForName(path, &format)) return PlotFileError::UnknownFormat;
  const std::string bytes = encodePlotArea(graph, format);
  if (bytes.empty()) return PlotFileError::DrawFailed;
  return writeFileAtomically(path, bytes.data(), bytes.size(), files) ? PlotFileError::Ok
                                                                      : PlotFileError::WriteFailed;
}

}  // namespace kestrion
