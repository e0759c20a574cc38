// The loop views on GDI: drawn into a memory bitmap in the Loop window's
// font, the margin bars stand where the robustness figures say on the scale
// of the drawing's own labels, read back from the bitmap's pixels.
#include <gtest/gtest.h>

#include "common/loop_marks.h"
#include "memory_bitmap.h"
#include "win32/gdi_canvas.h"
#include "win32/win_api.h"

namespace kestrion {
namespace {

TEST(LoopViewsOnGdi, TheMarginBarsStandWhereTheFiguresSay) {
  test::MemoryBitmap bitmap(kLoopPage.right, kLoopPage.bottom);
  ASSERT_TRUE(bitmap.valid());
  HGDIOBJ oldFont = SelectObject(bitmap.dc(), GetStockObject(DEFAULT_GUI_FONT));
  {
    PenCache pens;
    GdiCanvas canvas(bitmap.dc(), pens);
    test::expectMarginsAtTheirFigures(
        canvas, [] { GdiFlush(); }, [&](int x, int y) { return bitmap.at(x, y); });
  }
  SelectObject(bitmap.dc(), oldFont);
}

}  // namespace
}  // namespace kestrion
