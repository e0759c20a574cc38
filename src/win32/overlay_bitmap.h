// The earlier runs and the prediction kept as a bitmap of the client area,
// so that a paint with Overlay runs on copies them instead of drawing a few
// thousand lines again. The layer is drawn once on black, a mask marks what
// it left black, and a paint puts the bitmap on through the mask (AND), then
// its colours (OR): the pixels of drawing the layer directly, since every
// colour that layer draws has some red, green or blue, and what it draws is
// opaque. When the bitmap is made and used: plot/overlay_keeping.h.
//
// Contract: UI thread only; one per window; its GDI objects go with it.
#pragma once

#include <cstdint>

#include "plot/graph.h"
#include "plot/overlay_keeping.h"
#include "win32/gdi_canvas.h"
#include "win32/win_api.h"

namespace kestrion {

class OverlayBitmap {
 public:
  OverlayBitmap() = default;
  ~OverlayBitmap();
  OverlayBitmap(const OverlayBitmap&) = delete;
  OverlayBitmap& operator=(const OverlayBitmap&) = delete;

  // Puts the layer on `hdc`, within its clipping, from the bitmap, made
  // first when it is not of `key` and `size`; false, drawing nothing, for
  // the first paint of a key or when GDI has no room for the bitmaps: the
  // caller draws the layer itself.
  bool draw(HDC hdc, const Graph& graph, uint64_t key, SIZE size, PenCache& pens);
  // How many times the bitmap was made: for tests.
  int made() const { return made_; }

 private:
  bool make(HDC hdc, const Graph& graph, SIZE size, PenCache& pens);
  void release();

  HDC colours_ = nullptr;
  HDC mask_ = nullptr;
  HGDIOBJ coloursBefore_ = nullptr;
  HGDIOBJ maskBefore_ = nullptr;
  SIZE size_{0, 0};
  OverlayKeeping keeping_;
  bool ready_ = false;  // the bitmap shows the key kept
  int made_ = 0;
};

}  // namespace kestrion
