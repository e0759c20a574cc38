// Curves of one-pixel lines, as a finely sampled trace draws them, and a
// check that a dashed pen keeps its pattern along them instead of starting it
// again at every line (which inks every pixel, like a solid pen).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "plot/graph.h"

namespace kestrion::test {

struct Pixel {
  int x, y;
};

// A falling staircase of `count` lines of `length` pixels from (x, y):
// right, down, right, down...; each line inks `length` pixels from its
// start, and these are the pixels, in order along the curve.
inline std::vector<Pixel> drawStaircase(Canvas& canvas, const Pen& pen, int x, int y, int count,
                                        int length = 1) {
  std::vector<Pixel> pixels;
  canvas.SelectPen(pen);
  canvas.MoveToEx(x, y);
  for (int i = 0; i < count; ++i) {
    const bool right = i % 2 == 0;
    for (int k = 0; k < length; ++k) pixels.push_back(right ? Pixel{x + k, y} : Pixel{x, y + k});
    if (right)
      x += length;
    else
      y += length;
    canvas.LineTo(x, y);
  }
  return pixels;
}

// Whether the pixels along a curve dash at the pattern's period: every
// stretch of 8 holds ink and a gap.
inline bool dashesAlong(const std::vector<Pixel>& pixels, const std::function<bool(Pixel)>& inked) {
  constexpr std::size_t kPeriod = 8;
  if (pixels.size() < kPeriod) return false;
  for (std::size_t start = 0; start + kPeriod <= pixels.size(); ++start) {
    int ink = 0;
    for (std::size_t i = start; i < start + kPeriod; ++i) ink += inked(pixels[i]) ? 1 : 0;
    if (ink == 0 || ink == static_cast<int>(kPeriod)) return false;
  }
  return true;
}

inline bool allInked(const std::vector<Pixel>& pixels, const std::function<bool(Pixel)>& inked) {
  for (const Pixel& p : pixels)
    if (!inked(p)) return false;
  return true;
}

// A dashed and a solid staircase of lines one and three pixels long, as
// sampled curves draw them: `paint` draws on a fresh canvas and gives back
// the colour of a pixel of what it drew.
using ColourAt = std::function<Rgb(Pixel)>;
inline void expectDashedStaircasesDash(
    const std::function<ColourAt(const std::function<void(Canvas&)>&)>& paint) {
  const Pen dashed{{0x78, 0, 0xAA}, PenStyle::Dashed};
  const Pen solid{{0, 0, 0xC8}, PenStyle::Solid};
  for (const int length : {1, 3}) {
    std::vector<Pixel> dashedPixels, solidPixels;
    const ColourAt colourAt = paint([&](Canvas& c) {
      dashedPixels = drawStaircase(c, dashed, 2, 2, 60 / length, length);
      solidPixels = drawStaircase(c, solid, 2, 40, 60 / length, length);
    });
    EXPECT_TRUE(dashesAlong(dashedPixels, [&](Pixel p) { return colourAt(p) == dashed.colour; }))
        << length;
    EXPECT_TRUE(allInked(solidPixels, [&](Pixel p) { return colourAt(p) == solid.colour; }))
        << length;
  }
}

}  // namespace kestrion::test
