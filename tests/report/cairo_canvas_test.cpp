// The cairo canvas's lines: a dashed pen's pattern along curves of short
// connected lines, and solid pens inking every pixel of them.
#include "report/cairo_canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "common/pixel_curves.h"

namespace kestrion {
namespace {

using test::Pixel;

class Surface {
 public:
  Surface() : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 80, 80)) {
    cairo_t* cr = cairo_create(surface_);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  ~Surface() { cairo_surface_destroy(surface_); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  void draw(const std::function<void(Canvas&)>& paint) {
    cairo_t* cr = cairo_create(surface_);
    CairoCanvas canvas(cr);
    paint(canvas);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }
  // 0xRRGGBB of the pixel at p.
  uint32_t at(Pixel p) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + p.y * cairo_image_surface_get_stride(surface_);
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * p.x, 4);
    return pixel & 0xFFFFFF;
  }

 private:
  cairo_surface_t* surface_;
};

constexpr uint32_t kDashedInk = 0x7800AA;

TEST(CairoCanvas, DashedCurveOfShortLinesKeepsItsGapsAndSolidOneHasNone) {
  test::expectDashedStaircasesDash([](const std::function<void(Canvas&)>& draw) {
    auto surface = std::make_shared<Surface>();
    surface->draw(draw);
    return test::ColourAt([surface](Pixel p) {
      const uint32_t c = surface->at(p);
      return Rgb{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                 static_cast<uint8_t>(c)};
    });
  });
}

TEST(CairoCanvas, MoveElsewhereOrNewPenStartsThePatternAfresh) {
  Surface surface;
  surface.draw([](Canvas& c) {
    // Five pixels: the dash ends on the last one, and the next line, were
    // the pattern to run on, would start in the gap.
    c.SelectPen({{0x78, 0, 0xAA}, PenStyle::Dashed});
    c.MoveToEx(2, 2);
    c.LineTo(7, 2);
    c.MoveToEx(2, 10);
    c.LineTo(7, 10);
    c.SelectPen({{0x78, 0, 0xAA}, PenStyle::Dashed});
    c.LineTo(9, 10);
  });
  EXPECT_EQ(surface.at({2, 10}), kDashedInk) << "a line from elsewhere starts with a dash";
  EXPECT_EQ(surface.at({7, 10}), kDashedInk) << "and so does a new pen";
}

}  // namespace
}  // namespace kestrion
