/*
 * Collects SVG elements in body_ as the drawing calls arrive, and document() wraps them in a
 * header and a closing tag. Pen, text colour and position are kept between calls, so a line is
 * drawn with whatever SelectPen and MoveToEx or LineTo left. Later elements paint over earlier
 * ones, as on a screen. dashes_ carries the dash pattern from one LineTo to the next; rectangles,
 * texts and pen changes restart it.
 */
#include "plot/svg_canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kestrion {

namespace {

constexpr double kFontSize = 13;
constexpr double kAscent = 12;  // DejaVu Sans at 13: ascent and descent
constexpr double kLineHeight = 15;
constexpr double kCharWidth = 7.5;  // a mean advance, for the white box behind text

std::string colour(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// Six significant digits without trailing zeros: 9.5 stays "9.5" and 10.0 becomes "10".
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The characters of UTF-8 text, for its estimated width.
std::size_t characters(const char* text) {
  // Continuation bytes (binary 10xxxxxx) are not counted, so a two-byte "é" counts once.
  std::size_t count = 0;
  for (const char* p = text; *p != '\0'; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

std::string svgEscaped(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c >= 0x20 || c == '\t')
      out += static_cast<char>(c);
  }
  return out;
}

SvgCanvas::SvgCanvas(const Rect& page) : page_(page) {}

void SvgCanvas::Rectangle(const Rect& r) {
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  // Restarted before the size test, so an empty rectangle draws nothing but still breaks the dash
  // pattern.
  dashes_.restart();
  if (width <= 0 || height <= 0) return;
  body_ += "<rect x=\"" + number(r.left) + "\" y=\"" + number(r.top) + "\" width=\"" +
           number(width) + "\" height=\"" + number(height) + "\" fill=\"#ffffff\"/>\n";
  // The frame's centre line half a pixel inside, so it covers whole pixels.
  body_ += "<rect x=\"" + number(r.left + 0.5) + "\" y=\"" + number(r.top + 0.5) + "\" width=\"" +
           number(width - 1) + "\" height=\"" + number(height - 1) +
           "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
}

void SvgCanvas::SelectPen(const Pen& pen) {
  pen_ = pen;
  dashes_.restart();
}

void SvgCanvas::MoveToEx(int x, int y) {
  x_ = x;
  y_ = y;
}

void SvgCanvas::LineTo(int x, int y) {
  const int dx = x - x_;
  const int dy = y - y_;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  // Asked before the test for drawing, so that dashes_ also follows segments that leave no mark.
  // The offset is where in the pattern this line starts.
  const double offset = dashes_.lineFrom(x_, y_, x, y);
  const double width = pen_.width > 1 ? pen_.width : 1;
  const bool dashed = pen_.style == PenStyle::Dashed;
  // A line of no length draws nothing. A dashed line of one pixel is drawn only where the pattern
  // has a dash; otherwise runs of tiny segments would turn solid.
  if (steps > 1 || (steps == 1 && (!dashed || dashCovers(offset, width)))) {
    if (steps == 1) {
      // One pixel: a dot of the pen's width.
      body_ += "<rect x=\"" + number(x_ + 0.5 - width / 2) + "\" y=\"" +
               number(y_ + 0.5 - width / 2) + "\" width=\"" + number(width) + "\" height=\"" +
               number(width) + "\" fill=\"" + colour(pen_.colour) + "\"/>\n";
    } else {
      // The last pixel is one step before the end point; square caps make
      // the centre line from pixel centre to pixel centre cover both ends.
      const double share = static_cast<double>(steps - 1) / steps;
      // From (0,0) to (10,0), steps is 10 and share 0.9, so the centre line runs from 0.5 to 9.5;
      // with a pen of width 1 the caps extend it to 0..10, which is pixels 0 to 9.
      body_ += "<line x1=\"" + number(x_ + 0.5) + "\" y1=\"" + number(y_ + 0.5) + "\" x2=\"" +
               number(x_ + dx * share + 0.5) + "\" y2=\"" + number(y_ + dy * share + 0.5) +
               "\" stroke=\"" + colour(pen_.colour) + "\" stroke-width=\"" + number(width) +
               "\" stroke-linecap=\"square\"";
      if (dashed) {
        // Dash and gap grow with the pen's width.
        body_ += " stroke-dasharray=\"" + number(kDashOn * width) + " " + number(kDashOff * width) +
                 "\"";
        if (offset > 0) body_ += " stroke-dashoffset=\"" + number(offset) + "\"";
      }
      body_ += "/>\n";
    }
  }
  // The position moves on even when nothing was drawn, so the next LineTo connects.
  x_ = x;
  y_ = y;
}

void SvgCanvas::SetTextColor(Rgb colour) {
  text_ = colour;
}

void SvgCanvas::DrawText(const char* text, const Rect& r) {
  dashes_.restart();
  // The text's group refers to its clip path by id, so each id must be unique in the document;
  // clips_ never goes back.
  const std::string id = "c" + std::to_string(clips_++);
  body_ += "<clipPath id=\"" + id + "\"><rect x=\"" + number(r.left) + "\" y=\"" + number(r.top) +
           "\" width=\"" + number(r.right - r.left) + "\" height=\"" + number(r.bottom - r.top) +
           "\"/></clipPath>\n<g clip-path=\"url(#" + id + ")\">";
  // The box goes before the text, or it would cover it. Five characters give a box 37.5 wide, cut
  // at the clip rectangle when that is narrower.
  body_ += "<rect x=\"" + number(r.left) + "\" y=\"" + number(r.top) + "\" width=\"" +
           number(kCharWidth * characters(text)) + "\" height=\"" + number(kLineHeight) +
           "\" fill=\"#ffffff\"/>";
  body_ += "<text x=\"" + number(r.left) + "\" y=\"" + number(r.top + kAscent) + "\" fill=\"" +
           colour(text_) + "\">" + svgEscaped(text) + "</text></g>\n";
}

std::string SvgCanvas::document() const {
  const int width = page_.right - page_.left;
  const int height = page_.bottom - page_.top;
  // body_ is left unchanged, so drawing can go on after a call. The viewBox starts at the page's
  // own corner, so coordinates in body_ need no shift, and the white page comes first to lie
  // beneath everything.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         number(width) + "pt\" height=\"" + number(height) + "pt\" viewBox=\"" +
         number(page_.left) + " " + number(page_.top) + " " + number(width) + " " + number(height) +
         "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"" + number(kFontSize) +
         "\">\n<rect x=\"" + number(page_.left) + "\" y=\"" + number(page_.top) + "\" width=\"" +
         number(width) + "\" height=\"" + number(height) + "\" fill=\"#ffffff\"/>\n" + body_ +
         "</svg>\n";
}

}  // namespace kestrion
