// The Win32 window's "Save plot": the plot area (the background rectangle
// with everything on it, layers included) drawn by the GDI canvas into a
// bitmap and written as PNG through the system's imaging component (WIC),
// or as BMP where that is missing or the name ends in .bmp. Written like
// the export: a temporary beside the target, committed, then moved over it.
//
// Contract:
// - Returns what was written. Where WIC is missing, a name ending in .png
//   gets .bmp instead, and *savedPath says so; the previous file is left.
// - Failed: nothing new is in place (see writeFileAtomically).
// - Threading: UI thread (GDI and COM, which it initialises for the call
//   when the thread has not).
#pragma once

#include <functional>
#include <string>

#include "model/export_files.h"
#include "plot/graph.h"
#include "win32/gdi_canvas.h"

namespace kestrion {

enum class SavedPlot { Png, Bmp, Failed };

// The plot area's pixels: 32-bit BGRX rows, top row first.
struct PlotPixels {
  int width = 0;
  int height = 0;
  std::string bgrx;
};
bool drawPlotArea(Graph& graph, PenCache& pens, PlotPixels& out);
// The rectangle `page` of the plot's coordinates on white, drawn by `draw`
// at `scale` pixels a unit, in `font` (nullptr: the device's own).
bool drawPage(const Rect& page, double scale, const std::function<void(Canvas&)>& draw,
              PenCache& pens, HFONT font, PlotPixels& out);

// Encoded image bytes; empty on failure (PNG: WIC missing or failing).
std::string encodePng(const PlotPixels& pixels);
std::string encodeBmp(const PlotPixels& pixels);

// `png` encodes the PNG; tests stand in for a system without WIC.
using PngEncoder = std::string (*)(const PlotPixels& pixels);
SavedPlot savePlotImage(Graph& graph, PenCache& pens, const char* path, ExportFiles& files,
                        std::string* savedPath, PngEncoder png = encodePng);

}  // namespace kestrion
