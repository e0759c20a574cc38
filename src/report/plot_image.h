// The plot as an image file: PNG, SVG or PDF by the name's extension, drawn
// by the plot's own code on the system's canvas (Linux: cairo; Windows: GDI
// and the imaging component for PNG, the SVG canvas for SVG, no PDF) and
// written like the export (a temporary beside the target, committed, then
// moved over it).
//
// Contract:
// - savePlotArea writes the plot's background rectangle with everything on
//   it, layers included, at the window's pixels (PNG: one pixel a pixel).
// - Errors are codes; nothing is written on any but WriteFailed, and then
//   the previous file is as it was (see writeFileAtomically).
// - Threading: the caller's; the graph must not change during the call.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "model/export_files.h"
#include "plot/graph.h"

namespace kestrion {

enum class ImageFormat { Png, Svg, Pdf };

enum class PlotFileError {
  Ok,
  UnknownFormat,  // the name ends in none of .png, .svg, .pdf
  NoRuns,         // a report was asked of no run
  BadInput,       // an input file could not be read (see InputProblem)
  NotHere,        // this system writes no file of that format (PDF on Windows)
  DrawFailed,     // the image could not be drawn or encoded
  WriteFailed,    // the file could not be written
};

// A sentence for the user, without a trailing newline.
const char* plotFileErrorText(PlotFileError error);

// The format that the name's extension (any case) names; false for none.
bool imageFormatForName(const char* path, ImageFormat* format);

// Whether this system writes `format`.
bool canRenderImage(ImageFormat format);

// Draws the page that covers `page` of the plot's coordinates with `draw`
// and encodes it. PNG pages get `pngScale` pixels a unit; SVG and PDF are in
// points, a unit a point. Empty on failure.
std::string renderImage(ImageFormat format, const Rect& page, double pngScale,
                        const std::function<void(Canvas&)>& draw);

// As renderImage for several pages, `draw` called with each page's index:
// a PDF gets a page each, at `pdfScale` points a unit; PNG and SVG hold one
// page, so they are empty for any other count.
std::string renderPages(ImageFormat format, const std::vector<Rect>& pages, double pngScale,
                        double pdfScale, const std::function<void(Canvas&, std::size_t)>& draw);

// The plot area's image in `format`; empty on failure. (renderPages and
// canRenderImage are the system's: report/cairo_image.cpp on Linux,
// win32/report_image.cpp on Windows.)
std::string encodePlotArea(Graph& graph, ImageFormat format);

// For the windows' "Save plot": the plot area to `path`, in the format its
// extension names.
PlotFileError savePlotArea(Graph& graph, const char* path, ExportFiles& files);

}  // namespace kestrion
