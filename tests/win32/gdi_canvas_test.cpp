// The GDI canvas's lines, read back from a memory bitmap: a dashed pen's
// pattern along curves of short connected lines, and solid pens inking every
// pixel of them.
#include "win32/gdi_canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/pixel_curves.h"
#include "memory_bitmap.h"

namespace kestrion {
namespace {

using test::MemoryBitmap;

// The canvas on a bitmap for one paint.
std::shared_ptr<MemoryBitmap> painted(const std::function<void(Canvas&)>& draw) {
  auto bitmap = std::make_shared<MemoryBitmap>(80, 80);
  PenCache pens;
  {
    GdiCanvas canvas(bitmap->dc(), pens);
    draw(canvas);
  }
  GdiFlush();
  return bitmap;
}

TEST(GdiCanvas, DashedCurveOfShortLinesKeepsItsGapsAndSolidOneHasNone) {
  test::expectDashedStaircasesDash([](const std::function<void(Canvas&)>& draw) {
    auto bitmap = painted(draw);
    return test::ColourAt([bitmap](test::Pixel p) { return bitmap->at(p.x, p.y); });
  });
}

// A dashed run is drawn late: what follows it in the paint still lies on it.
TEST(GdiCanvas, DashedRunLiesBeneathWhatIsDrawnAfterIt) {
  const Rgb dashedInk{0x78, 0, 0xAA}, solidInk{0, 0, 0xC8};
  auto bitmap = painted([&](Canvas& c) {
    c.SelectPen({dashedInk, PenStyle::Dashed});
    c.MoveToEx(2, 10);
    c.LineTo(30, 10);
    c.SelectPen({solidInk, PenStyle::Solid});
    c.MoveToEx(3, 5);
    c.LineTo(3, 15);
  });
  EXPECT_TRUE(bitmap->at(3, 10) == solidInk);
  EXPECT_TRUE(bitmap->at(2, 10) == dashedInk);
}

}  // namespace
}  // namespace kestrion
