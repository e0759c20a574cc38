// Drawing the plot with GDI.
#include "win32/gdi_canvas.h"

#include "win32/overlay_bitmap.h"
#include "win32/wide_text.h"

namespace kestrion {

// Draws the plot's shapes and text through a device context with pens that are reused between
// paints. The canvas asks the cache for each pen, and the cache makes it at the first request and
// owns it until its own destructor. The canvas notes the context's pen and brush when built and
// selects them again at its end.
PenCache::~PenCache() {
  for (int i = 0; i < count_; ++i) DeleteObject(entries_[i].pen);
}

namespace {

HPEN makePen(const Pen& p) {
  const COLORREF colour = RGB(p.colour.r, p.colour.g, p.colour.b);
  const int width = p.width > 1 ? p.width : 1;
  if (p.style == PenStyle::Solid) return CreatePen(PS_SOLID, width, colour);
  LOGBRUSH brush{BS_SOLID, colour, 0};
  return ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, width, &brush, 0, nullptr);
}

}  // namespace

HPEN PenCache::penFor(const Pen& key) {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].key == key) return entries_[i].pen;
  HPEN pen = count_ < kMaxPens ? makePen(key) : nullptr;
  // The stock pen is not stored, so the destructor leaves it alone and a failed creation is tried
  // again at the next request.
  if (pen == nullptr) return static_cast<HPEN>(GetStockObject(BLACK_PEN));
  entries_[count_++] = Entry{key, pen};
  return pen;
}

GdiCanvas::GdiCanvas(HDC hdc, PenCache& pens, OverlayBitmap* overlay, SIZE area)
    : hdc_(hdc),
      pens_(pens),
      overlay_(overlay),
      area_(area),
      originalPen_(GetCurrentObject(hdc, OBJ_PEN)),
      originalBrush_(GetCurrentObject(hdc, OBJ_BRUSH)) {}

GdiCanvas::~GdiCanvas() {
  drawDashedRun();
  SelectObject(hdc_, originalPen_);
  SelectObject(hdc_, originalBrush_);
}

void GdiCanvas::drawDashedRun() {
  if (run_.size() > 1) ::Polyline(hdc_, run_.data(), static_cast<int>(run_.size()));
  if (!run_.empty()) ::MoveToEx(hdc_, run_.back().x, run_.back().y, nullptr);
  run_.clear();
}

void GdiCanvas::Rectangle(const Rect& r) {
  drawDashedRun();
  // The context's defaults: a black frame, a white fill.
  SelectObject(hdc_, GetStockObject(BLACK_PEN));
  SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
  ::Rectangle(hdc_, r.left, r.top, r.right, r.bottom);
}

void GdiCanvas::SelectPen(const Pen& pen) {
  drawDashedRun();
  dashed_ = pen.style == PenStyle::Dashed;
  SelectObject(hdc_, pens_.penFor(pen));
}

void GdiCanvas::MoveToEx(int x, int y) {
  if (!run_.empty() && (run_.back().x != x || run_.back().y != y)) drawDashedRun();
  ::MoveToEx(hdc_, x, y, nullptr);
}

void GdiCanvas::LineTo(int x, int y) {
  if (!dashed_) {
    ::LineTo(hdc_, x, y);
    return;
  }
  // GDI starts a pen's pattern again at every LineTo, so a dashed run is
  // kept and drawn as one polyline.
  if (run_.empty()) {
    POINT start;
    GetCurrentPositionEx(hdc_, &start);
    run_.push_back(start);
  }
  run_.push_back(POINT{x, y});
  ::MoveToEx(hdc_, x, y, nullptr);
}

void GdiCanvas::SetTextColor(Rgb colour) {
  ::SetTextColor(hdc_, RGB(colour.r, colour.g, colour.b));
}

void GdiCanvas::DrawText(const char* text, const Rect& r) {
  drawDashedRun();
  RECT rc{r.left, r.top, r.right, r.bottom};
  // The core's text is UTF-8, which the A call would read in the ANSI code page.
  const std::wstring wide = wideOfUtf8(text);
  ::DrawTextW(hdc_, wide.c_str(), -1, &rc, DT_LEFT | DT_TOP | DT_SINGLELINE);
}

void GdiCanvas::DrawOverlay(const Graph& graph, uint64_t key) {
  drawDashedRun();  // what lies beneath the layer first
  if (overlay_ != nullptr && overlay_->draw(hdc_, graph, key, area_, pens_)) return;
  Canvas::DrawOverlay(graph, key);
}

}  // namespace kestrion
