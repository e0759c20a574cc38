// The plot's canvas on a GDI device context, for one paint.
//
// Contract: UI thread only. The pens come from a PenCache that outlives the
// paint; the device context gets its own pen back when the canvas goes.
// Connected lines of a dashed pen are drawn together, as one polyline, so
// the pattern runs on along them; they are drawn by the next call that is
// not such a line, and when the canvas goes. Given an overlay bitmap and the
// client area's size, the earlier runs and the prediction come from it
// (win32/overlay_bitmap.h) instead of being drawn line by line.
#pragma once

#include <vector>

#include "plot/graph.h"
#include "win32/win_api.h"

namespace kestrion {

// The plot's few pens, made on first use and kept until the window goes.
class PenCache {
 public:
  PenCache() = default;
  ~PenCache();
  PenCache(const PenCache&) = delete;
  PenCache& operator=(const PenCache&) = delete;

  // The GDI pen of `pen` (dashed pens through ExtCreatePen, which dashes at
  // any width); the stock black pen when no more can be kept.
  HPEN penFor(const Pen& pen);

 private:
  // The plot's four, eight run tints, the prediction, grid and cursor.
  static constexpr int kMaxPens = 24;
  struct Entry {
    Pen key;
    HPEN pen;
  };
  Entry entries_[kMaxPens] = {};
  int count_ = 0;
};

class OverlayBitmap;

class GdiCanvas : public Canvas {
 public:
  GdiCanvas(HDC hdc, PenCache& pens, OverlayBitmap* overlay = nullptr, SIZE area = {0, 0});
  ~GdiCanvas();
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  void Rectangle(const Rect& r) override;
  void SelectPen(const Pen& pen) override;
  void MoveToEx(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetTextColor(Rgb colour) override;
  void DrawText(const char* text, const Rect& r) override;
  void DrawOverlay(const Graph& graph, uint64_t key) override;

 private:
  void drawDashedRun();

  HDC hdc_;
  PenCache& pens_;
  OverlayBitmap* overlay_;
  SIZE area_;
  HGDIOBJ originalPen_;
  HGDIOBJ originalBrush_;
  bool dashed_ = false;
  std::vector<POINT> run_;  // the dashed run not drawn yet, from its start
};

}  // namespace kestrion
