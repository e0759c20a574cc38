// The loop views on GDI: drawn into a memory bitmap in the Loop window's
// font, the margin bars stand where the robustness figures say on the scale
// of the drawing's own labels, read back from the bitmap's pixels.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/loop_marks.h"
#include "win32/gdi_canvas.h"
#include "win32/win_api.h"

namespace kestrion {
namespace {

TEST(LoopViewsOnGdi, TheMarginBarsStandWhereTheFiguresSay) {
  const int width = kLoopPage.right, height = kLoopPage.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  {
    PenCache pens;
    GdiCanvas canvas(dc, pens);
    const auto* pixels = static_cast<const uint32_t*>(bits);  // 0x00RRGGBB
    test::expectMarginsAtTheirFigures(
        canvas, [] { GdiFlush(); },
        [&](int x, int y) {
          const uint32_t p = pixels[y * width + x];
          return Rgb{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                     static_cast<uint8_t>(p)};
        });
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
}  // namespace kestrion
