// Plot images on Windows: PNG drawn by the GDI canvas and encoded by the
// imaging component (as the window's Save plot), SVG by the portable SVG
// canvas. There is no PDF writer here.
#include "plot/svg_canvas.h"
#include "report/plot_image.h"
#include "win32/plot_image_file.h"

namespace kestrion {

namespace {

// About a window's default font, and hinted like text on the screen.
constexpr int kFontHeight = 13;

}  // namespace

bool canRenderImage(ImageFormat format) {
  return format != ImageFormat::Pdf;
}

std::string renderPages(ImageFormat format, const std::vector<Rect>& pages, double pngScale, double,
                        const std::function<void(Canvas&, std::size_t)>& draw) {
  // One page: PNG and SVG hold no more, and there is no PDF here.
  if (pages.size() != 1) return "";
  const Rect& page = pages.front();
  if (page.right <= page.left || page.bottom <= page.top) return "";
  const auto drawOne = [&](Canvas& c) { draw(c, 0); };
  if (format == ImageFormat::Svg) {
    SvgCanvas canvas(page);
    drawOne(canvas);
    return canvas.document();
  }
  if (format != ImageFormat::Png) return "";
  PenCache pens;
  HFONT font = CreateFontA(-kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                           VARIABLE_PITCH | FF_SWISS, "Segoe UI");
  PlotPixels pixels;
  const bool drawn = drawPage(page, pngScale, drawOne, pens, font, pixels);
  if (font != nullptr) DeleteObject(font);
  return drawn ? encodePng(pixels) : "";
}

}  // namespace kestrion
