// Drawing the plot with GDI.
#include "gdi_canvas.h"

namespace kestrion {

PenCache::~PenCache() {
  for (int i = 0; i < count_; ++i) DeleteObject(entries_[i].pen);
}

HPEN PenCache::penFor(Rgb colour) {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].colour == colour) return entries_[i].pen;
  HPEN pen =
      count_ < kMaxPens ? CreatePen(PS_SOLID, 1, RGB(colour.r, colour.g, colour.b)) : nullptr;
  if (pen == nullptr) return static_cast<HPEN>(GetStockObject(BLACK_PEN));
  entries_[count_++] = Entry{colour, pen};
  return pen;
}

GdiCanvas::GdiCanvas(HDC hdc, PenCache& pens)
    : hdc_(hdc),
      pens_(pens),
      originalPen_(GetCurrentObject(hdc, OBJ_PEN)),
      originalBrush_(GetCurrentObject(hdc, OBJ_BRUSH)) {}

GdiCanvas::~GdiCanvas() {
  SelectObject(hdc_, originalPen_);
  SelectObject(hdc_, originalBrush_);
}

void GdiCanvas::Rectangle(const Rect& r) {
  // The context's defaults: a black frame, a white fill.
  SelectObject(hdc_, GetStockObject(BLACK_PEN));
  SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
  ::Rectangle(hdc_, r.left, r.top, r.right, r.bottom);
}

void GdiCanvas::SelectPen(const Pen& pen) {
  SelectObject(hdc_, pens_.penFor(pen.colour));
}

void GdiCanvas::MoveToEx(int x, int y) {
  ::MoveToEx(hdc_, x, y, nullptr);
}

void GdiCanvas::LineTo(int x, int y) {
  ::LineTo(hdc_, x, y);
}

void GdiCanvas::SetTextColor(Rgb colour) {
  ::SetTextColor(hdc_, RGB(colour.r, colour.g, colour.b));
}

void GdiCanvas::DrawText(const char* text, const Rect& r) {
  RECT rc{r.left, r.top, r.right, r.bottom};
  ::DrawTextA(hdc_, text, -1, &rc, DT_LEFT | DT_TOP | DT_SINGLELINE);
}

}  // namespace kestrion
