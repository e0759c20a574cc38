// Plot images through cairo's PNG, SVG and PDF surfaces.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "report/cairo_canvas.h"
#include "report/plot_image.h"

namespace kestrion {

namespace {

// The write callback for cairo's streams: `closure` is the address of renderPages' `bytes`, so
// that string has to live until the surface is finished.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A white page, the drawing, and every error cairo met on the way; with
// `emit`, the page is ended (PDF's next page starts blank).
bool drawPage(cairo_surface_t* surface, const Rect& page, double scale, bool emit,
              const std::function<void(Canvas&)>& draw) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  // The later transform applies first to a point, so the page's corner is moved to the origin
  // before scaling: with left 100 and scale 2, x = 110 lands at (110 - 100) * 2 = 20.
  cairo_translate(cr, -page.left, -page.top);
  {
    CairoCanvas canvas(cr);
    draw(canvas);
  }
  if (emit) cairo_show_page(cr);
  // A context keeps its first error and ignores later drawing, so one check at the end covers
  // every call since cairo_create, the canvas's included.
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  return drawn;
}

}  // namespace

bool canRenderImage(ImageFormat) {
  return true;
}

std::string renderPages(ImageFormat format, const std::vector<Rect>& pages, double pngScale,
                        double pdfScale, const std::function<void(Canvas&, std::size_t)>& draw) {
  std::string bytes;
  // Refusals come before a surface exists, so there is nothing to release.
  if (pages.empty() || (format != ImageFormat::Pdf && pages.size() != 1)) return bytes;
  for (const Rect& page : pages)
    if (page.right <= page.left || page.bottom <= page.top) return bytes;
  const Rect& first = pages.front();
  const int width = first.right - first.left;
  const int height = first.bottom - first.top;
  cairo_surface_t* surface = nullptr;
  double scale = 1;
  switch (format) {
    case ImageFormat::Png:
      scale = pngScale > 0 ? pngScale : 1;
      // The casts drop a fraction of a pixel: 101 units at scale 1.5 make 151 pixels, not 151.5.
      surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width * scale),
                                           static_cast<int>(height * scale));
      break;
    case ImageFormat::Svg:
      surface = cairo_svg_surface_create_for_stream(appendBytes, &bytes, width, height);
      break;
    case ImageFormat::Pdf:
      scale = pdfScale > 0 ? pdfScale : 1;
      // This size is the first page's; the loop sets each page's own before anything is drawn on
      // it.
      surface =
          cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width * scale, height * scale);
      break;
  }
  bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  for (std::size_t i = 0; ok && i < pages.size(); ++i) {
    const Rect& page = pages[i];
    if (format == ImageFormat::Pdf)
      cairo_pdf_surface_set_size(surface, (page.right - page.left) * scale,
                                 (page.bottom - page.top) * scale);
    ok = drawPage(surface, page, scale, format == ImageFormat::Pdf, [&](Canvas& c) { draw(c, i); });
  }
  // An image surface only collects pixels, so PNG is encoded here, after the drawing.
  if (ok && format == ImageFormat::Png)
    ok = cairo_surface_write_to_png_stream(surface, appendBytes, &bytes) == CAIRO_STATUS_SUCCESS;
  // SVG and PDF surfaces write their last bytes when finished.
  cairo_surface_finish(surface);
  // Finishing can itself fail, so the status is read again, while an earlier failure stays a
  // failure.
  ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  // SVG or PDF output may already be partly in `bytes`; callers take any non-empty string for a
  // complete image.
  if (!ok) bytes.clear();
  return bytes;
}

}  // namespace kestrion
