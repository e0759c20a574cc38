// The plot's canvas on a GDI device context, for one paint.
//
// Contract: UI thread only. The pens come from a PenCache that outlives the
// paint; the device context gets its own pen back when the canvas goes.
#pragma once

#include "graph.h"
#include "win_api.h"

namespace kestrion {

// The plot's few pens, made on first use and kept until the window goes.
class PenCache {
 public:
  PenCache() = default;
  ~PenCache();
  PenCache(const PenCache&) = delete;
  PenCache& operator=(const PenCache&) = delete;

  // A solid pen one pixel wide; the stock black pen when no more can be kept.
  HPEN penFor(Rgb colour);

 private:
  static constexpr int kMaxPens = 8;
  struct Entry {
    Rgb colour;
    HPEN pen;
  };
  Entry entries_[kMaxPens] = {};
  int count_ = 0;
};

class GdiCanvas : public Canvas {
 public:
  GdiCanvas(HDC hdc, PenCache& pens);
  ~GdiCanvas();
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  void Rectangle(const Rect& r) override;
  void SelectPen(const Pen& pen) override;
  void MoveToEx(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetTextColor(Rgb colour) override;
  void DrawText(const char* text, const Rect& r) override;

 private:
  HDC hdc_;
  PenCache& pens_;
  HGDIOBJ originalPen_;
  HGDIOBJ originalBrush_;
};

}  // namespace kestrion
