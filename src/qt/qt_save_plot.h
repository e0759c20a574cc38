// The Qt window's "Save plot": the plot area (the background rectangle with
// everything on it, layers included) as PNG, or SVG when the name ends in
// .svg, drawn by the plot's code on the report library's cairo canvas and
// written like the export. A failure shows the export's notice.
//
// Contract: UI thread; the graph must not change during the call. Returns
// what savePlotArea returned.
#pragma once

#include "model/export_files.h"
#include "plot/graph.h"
#include "report/plot_image.h"
#include "ui/message_box.h"

namespace kestrion {

// A name not ending in .svg (or .png or .pdf) is written as PNG with .png
// added, so a typed "Ht" gives "Ht.png".
PlotFileError saveWindowPlot(Graph& graph, const char* path, ExportFiles& files,
                             MessageBoxView& box);

}  // namespace kestrion
