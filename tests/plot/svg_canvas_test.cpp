// The SVG canvas: the screen's pixel rules in SVG coordinates, and text that
// stays character data whatever it holds.
#include "plot/svg_canvas.h"

#include <gtest/gtest.h>

namespace kestrion {
namespace {

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SvgCanvas, ShowsThePageInThePlotsCoordinates) {
  // The rectangle is left, top, right, bottom, so the page is 110 - 10 = 100 wide and 70 - 20 = 50
  // high, and the viewBox starts at 10 20 rather than at zero.
  SvgCanvas canvas(Rect{10, 20, 110, 70});
  const std::string svg = canvas.document();
  EXPECT_TRUE(holds(svg, "width=\"100pt\" height=\"50pt\" viewBox=\"10 20 100 50\"")) << svg;
  EXPECT_EQ(svg.compare(svg.size() - 7, 7, "</svg>\n"), 0);
}

TEST(SvgCanvas, LinesStopOnePixelShortOnPixelCentres) {
  SvgCanvas canvas(Rect{0, 0, 100, 100});
  canvas.SelectPen(Pen{Rgb{255, 0, 0}, PenStyle::Solid, 1});
  canvas.MoveToEx(10, 10);
  canvas.LineTo(20, 10);  // pixels 10..19
  const std::string svg = canvas.document();
  // Pixel 10 has its centre at 10.5 and the last pixel, 19, at 19.5. The square caps add half a
  // pixel at each end, so the stroke covers exactly 10 to 20.
  EXPECT_TRUE(holds(svg, "x1=\"10.5\" y1=\"10.5\" x2=\"19.5\" y2=\"10.5\" stroke=\"#ff0000\""))
      << svg;
  EXPECT_TRUE(holds(svg, "stroke-linecap=\"square\""));
}

TEST(SvgCanvas, OnePixelStepIsADotAndNoStepDrawsNothing) {
  SvgCanvas canvas(Rect{0, 0, 100, 100});
  const std::size_t empty = canvas.document().size();
  canvas.MoveToEx(5, 5);
  canvas.LineTo(5, 5);
  EXPECT_EQ(canvas.document().size(), empty);
  canvas.LineTo(6, 5);
  // The current position is still 5,5 after the empty line, so this step covers pixel 5 alone and
  // is written as a filled square.
  EXPECT_TRUE(holds(canvas.document(), "<rect x=\"5\" y=\"5\" width=\"1\" height=\"1\""));
}

TEST(SvgCanvas, DashedPensDashAndWideOnesKeepTheirWidth) {
  SvgCanvas canvas(Rect{0, 0, 100, 100});
  canvas.SelectPen(Pen{Rgb{0, 0, 0}, PenStyle::Dashed, 2});
  canvas.MoveToEx(0, 50);
  canvas.LineTo(90, 50);
  const std::string svg = canvas.document();
  EXPECT_TRUE(holds(svg, "stroke-width=\"2\""));
  EXPECT_TRUE(holds(svg, "stroke-dasharray=\"8 8\""));
}

// A curve of one-pixel lines is dots; a dashed pen leaves out the ones in
// its gaps, and longer lines take up the pattern where the run has it.
TEST(SvgCanvas, DashedPatternRunsOnAlongConnectedLines) {
  SvgCanvas canvas(Rect{0, 0, 100, 100});
  canvas.SelectPen(Pen{Rgb{0, 0, 0}, PenStyle::Dashed, 1});
  canvas.MoveToEx(10, 5);
  // Sixteen lines of one pixel cover x 10 to 25, two full rounds of the 8-pixel pattern: 10 to 14
  // and 18 to 22 are drawn, 15 to 17 and 23 to 25 are gaps.
  for (int x = 11; x <= 26; ++x) canvas.LineTo(x, 5);
  canvas.LineTo(29, 5);
  const std::string svg = canvas.document();
  for (int x = 10; x <= 25; ++x) {
    const bool inDash = (x - 10) % 8 < 5;
    EXPECT_EQ(holds(svg, "<rect x=\"" + std::to_string(x) + "\" y=\"5\""), inDash) << x;
  }
  EXPECT_TRUE(holds(svg, "x1=\"26.5\" y1=\"5.5\" x2=\"28.5\"")) << svg;
  // The longer line starts 16 pixels into the run, and the offset is that whole distance, not its
  // remainder in the pattern.
  EXPECT_TRUE(holds(svg, "stroke-dashoffset=\"16\"")) << svg;
}

TEST(SvgCanvas, DashedPatternStartsAfreshAwayFromTheLastLineOrWithANewPen) {
  SvgCanvas canvas(Rect{0, 0, 100, 100});
  const Pen dashed{Rgb{0, 0, 0}, PenStyle::Dashed, 1};
  canvas.SelectPen(dashed);
  canvas.MoveToEx(10, 5);
  canvas.LineTo(15, 5);
  canvas.MoveToEx(10, 9);
  canvas.LineTo(15, 9);
  // The same pen selected again also restarts the pattern, although the next line goes on from
  // where the last one ended.
  canvas.SelectPen(dashed);
  canvas.LineTo(20, 9);
  EXPECT_FALSE(holds(canvas.document(), "stroke-dashoffset")) << canvas.document();
}

TEST(SvgCanvas, TextIsEscapedAndClippedToItsRectangle) {
  SvgCanvas canvas(Rect{0, 0, 200, 100});
  canvas.SetTextColor(Rgb{0x19, 0xc8, 0x05});
  // The control character at the end is not allowed in XML 1.0 even when escaped, so it has to
  // vanish from the output.
  canvas.DrawText("W<5 & Y>3\x01", Rect{10, 20, 60, 35});
  const std::string svg = canvas.document();
  EXPECT_TRUE(holds(svg, ">W&lt;5 &amp; Y&gt;3</text>")) << svg;
  // The clip is given as a size: 60 - 10 = 50 wide and 35 - 20 = 15 high.
  EXPECT_TRUE(holds(svg, "<clipPath id=\"c0\"><rect x=\"10\" y=\"20\" width=\"50\" height=\"15\""));
  EXPECT_TRUE(holds(svg, "fill=\"#19c805\""));
}

}  // namespace
}  // namespace kestrion
