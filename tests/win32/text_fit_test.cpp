// The panel's lines on Win32: a text longer than the line's box is cut with
// "…" so that it keeps to its rows; one that fits is left as it is.
#include "win32/text_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrion {
namespace {

// A memory device context in the dialog font the panel's lines use.
struct DialogFontDc {
  DialogFontDc() : dc(CreateCompatibleDC(nullptr)) {
    if (dc != nullptr) SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  }
  ~DialogFontDc() {
    if (dc != nullptr) DeleteDC(dc);
  }
  int heightOf(const std::wstring& text, int width) const {
    RECT box{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    return box.bottom;
  }
  HDC dc;
};

// The status line's box: 386 x 26 pixels.
constexpr int kWidth = 386, kHeight = 26;

TEST(TextFit, ALongTextIsCutToTheBoxWithAnEllipsis) {
  DialogFontDc font;
  ASSERT_NE(font.dc, nullptr);
  const std::wstring line =
      L"Set regulator: the board took the set. Sent with limits: K 99999 \u2192 63, N 1000 "
      L"\u2192 63, Beta 500 \u2192 63. Ti reads 0: the board's last set was ON-OFF, which "
      L"carries the hysteresis in its place";
  ASSERT_GT(font.heightOf(line, kWidth), kHeight) << "the text must not fit as it is";
  bool cut = false;
  const std::wstring shown = fitToBox(font.dc, line, kWidth, kHeight, &cut);
  EXPECT_TRUE(cut);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), L'\u2026');
  EXPECT_LE(font.heightOf(shown, kWidth), kHeight);
  EXPECT_EQ(line.compare(0, shown.size() - 1, shown, 0, shown.size() - 1), 0)
      << "the start of the text, as it was";
  EXPECT_GT(shown.size(), line.size() / 3) << "the rows are used, not just the first word";
}

TEST(TextFit, AShortTextIsLeftAsItIs) {
  DialogFontDc font;
  ASSERT_NE(font.dc, nullptr);
  bool cut = true;
  EXPECT_EQ(fitToBox(font.dc, L"Open: COM3", kWidth, kHeight, &cut), L"Open: COM3");
  EXPECT_FALSE(cut);
}

}  // namespace
}  // namespace kestrion
