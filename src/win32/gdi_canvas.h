// The plot's canvas on a GDI device context, for one paint.
//
// Contract: UI thread only. The pens come from a PenCache that outlives the
// paint; the device context gets its own pen back when the canvas goes.
// Connected lines of a dashed pen are drawn together, as one polyline, so
// the pattern runs on along them; they are drawn by the next call that is
// not such a line, and when the canvas goes.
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
  void drawDashedRun();

  HDC hdc_;
  PenCache& pens_;
  HGDIOBJ originalPen_;
  HGDIOBJ originalBrush_;
  bool dashed_ = false;
  std::vector<POINT> run_;  // the dashed run not drawn yet, from its start
};

}  // namespace kestrion
