// Drawing the plot with cairo.
#include "report/cairo_canvas.h"

#include <algorithm>
#include <cstdlib>

namespace kestrion {

namespace {

constexpr double kFontSize = 13;  // pixels, about a window's default font

void setColour(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

}  // namespace

CairoCanvas::CairoCanvas(cairo_t* cr) : cr_(cr) {
  cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, kFontSize);
}

void CairoCanvas::Rectangle(const Rect& r) {
  dashes_.restart();
  const double width = r.right - r.left;
  const double height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  cairo_rectangle(cr_, r.left, r.top, width, height);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_fill(cr_);
  // The frame's centre line half a pixel inside, so it covers whole pixels.
  cairo_rectangle(cr_, r.left + 0.5, r.top + 0.5, width - 1, height - 1);
  cairo_set_source_rgb(cr_, 0, 0, 0);
  cairo_set_line_width(cr_, 1);
  cairo_set_dash(cr_, nullptr, 0, 0);
  cairo_stroke(cr_);
}

void CairoCanvas::SelectPen(const Pen& pen) {
  pen_ = pen;
  dashes_.restart();
}

void CairoCanvas::MoveToEx(int x, int y) {
  x_ = x;
  y_ = y;
}

void CairoCanvas::LineTo(int x, int y) {
  // Wide enough for points at the ends of int's range, which a trace far
  // off the page is clamped to.
  const long long dx = static_cast<long long>(x) - x_;
  const long long dy = static_cast<long long>(y) - y_;
  const long long steps = std::max(std::llabs(dx), std::llabs(dy));
  const double offset = dashes_.lineFrom(x_, y_, x, y);
  const double width = pen_.width > 1 ? pen_.width : 1;
  const bool dashed = pen_.style == PenStyle::Dashed;
  if (steps > 1 || (steps == 1 && (!dashed || dashCovers(offset, width)))) {
    setColour(cr_, pen_.colour);
    if (steps == 1) {
      // One pixel: a dot of the pen's width (cairo gives a path without
      // length no square cap).
      cairo_rectangle(cr_, x_ + 0.5 - width / 2, y_ + 0.5 - width / 2, width, width);
      cairo_fill(cr_);
    } else {
      // The last pixel is one step before the end point; square caps make
      // the centre line from pixel centre to pixel centre cover both ends.
      const double share = static_cast<double>(steps - 1) / steps;
      cairo_move_to(cr_, x_ + 0.5, y_ + 0.5);
      cairo_line_to(cr_, x_ + dx * share + 0.5, y_ + dy * share + 0.5);
      cairo_set_line_width(cr_, width);
      cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
      if (dashed) {
        const double pattern[] = {kDashOn * width, kDashOff * width};
        cairo_set_dash(cr_, pattern, 2, offset);
      } else {
        cairo_set_dash(cr_, nullptr, 0, 0);
      }
      cairo_stroke(cr_);
    }
  }
  x_ = x;
  y_ = y;
}

void CairoCanvas::SetTextColor(Rgb colour) {
  text_ = colour;
}

void CairoCanvas::DrawText(const char* text, const Rect& r) {
  dashes_.restart();
  cairo_font_extents_t font;
  cairo_font_extents(cr_, &font);
  cairo_text_extents_t extents;
  cairo_text_extents(cr_, text, &extents);
  cairo_save(cr_);
  cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr_);
  cairo_rectangle(cr_, r.left, r.top, extents.x_advance, font.ascent + font.descent);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_fill(cr_);
  setColour(cr_, text_);
  cairo_move_to(cr_, r.left, r.top + font.ascent);
  cairo_show_text(cr_, text);
  cairo_restore(cr_);
}

}  // namespace kestrion
