#include "win32/overlay_bitmap.h"

#include <utility>

namespace kestrion {

OverlayBitmap::~OverlayBitmap() {
  release();
}

void OverlayBitmap::release() {
  for (auto [dc, before] : {std::pair{&colours_, coloursBefore_}, std::pair{&mask_, maskBefore_}}) {
    if (*dc == nullptr) continue;
    DeleteObject(SelectObject(*dc, before));
    DeleteDC(*dc);
    *dc = nullptr;
  }
  ready_ = false;
}

bool OverlayBitmap::make(HDC hdc, const Graph& graph, SIZE size, PenCache& pens) {
  if (colours_ == nullptr || size.cx != size_.cx || size.cy != size_.cy) {
    release();
    colours_ = CreateCompatibleDC(hdc);
    mask_ = CreateCompatibleDC(hdc);
    HBITMAP colours = CreateCompatibleBitmap(hdc, size.cx, size.cy);
    HBITMAP mask = CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
    if (colours_ == nullptr || mask_ == nullptr || colours == nullptr || mask == nullptr) {
      if (colours != nullptr) DeleteObject(colours);
      if (mask != nullptr) DeleteObject(mask);
      if (colours_ != nullptr) DeleteDC(colours_);
      if (mask_ != nullptr) DeleteDC(mask_);
      colours_ = mask_ = nullptr;
      return false;
    }
    coloursBefore_ = SelectObject(colours_, colours);
    maskBefore_ = SelectObject(mask_, mask);
    size_ = size;
  }
  PatBlt(colours_, 0, 0, size.cx, size.cy, BLACKNESS);
  // The labels in the paint's font and on its background, as drawn there.
  SelectObject(colours_, GetCurrentObject(hdc, OBJ_FONT));
  SetBkMode(colours_, GetBkMode(hdc));
  const COLORREF labelBackground = GetBkColor(hdc);
  SetBkColor(colours_, labelBackground);
  {
    GdiCanvas canvas(colours_, pens);
    canvas.DrawOverlay(graph, keeping_.key());
  }
  // Black in the colours becomes white (1) in the mask, the rest black (0).
  SetBkColor(colours_, RGB(0, 0, 0));
  BitBlt(mask_, 0, 0, size.cx, size.cy, colours_, 0, 0, SRCCOPY);
  SetBkColor(colours_, labelBackground);
  ++made_;
  return true;
}

bool OverlayBitmap::draw(HDC hdc, const Graph& graph, uint64_t key, SIZE size, PenCache& pens) {
  if (!keeping_.imageServes(key)) {
    ready_ = false;
    return false;
  }
  if (!ready_ || size.cx != size_.cx || size.cy != size_.cy) {
    ready_ = make(hdc, graph, size, pens);
    if (!ready_) return false;
  }
  RECT box;
  if (GetClipBox(hdc, &box) == ERROR) box = RECT{0, 0, size.cx, size.cy};
  const int width = box.right - box.left, height = box.bottom - box.top;
  // The mask's white (1) takes the background colour, its black the text
  // colour: AND keeps what lies beneath the layer's gaps and clears its
  // pixels, which OR then fills with the layer's colours.
  const COLORREF text = SetTextColor(hdc, RGB(0, 0, 0));
  const COLORREF background = SetBkColor(hdc, RGB(255, 255, 255));
  BitBlt(hdc, box.left, box.top, width, height, mask_, box.left, box.top, SRCAND);
  BitBlt(hdc, box.left, box.top, width, height, colours_, box.left, box.top, SRCPAINT);
  SetTextColor(hdc, text);
  SetBkColor(hdc, background);
  return true;
}

}  // namespace kestrion
