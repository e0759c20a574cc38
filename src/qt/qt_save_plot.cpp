// Save plot in the Qt window.
#include "qt/qt_save_plot.h"

#include <string>

#include "model/file_suffix.h"

namespace kestrion {

PlotFileError saveWindowPlot(Graph& graph, const char* path, ExportFiles& files,
                             MessageBoxView& box) {
  ImageFormat format;
  // Only whether the ending is known counts here: format goes no further, and savePlotArea gets
  // just the name. A typed "run.2" becomes "run.2.png".
  const std::string name = imageFormatForName(path, &format)
                               ? std::string(path)
                               : std::string(path ? path : "") + ".png";
  const PlotFileError error = savePlotArea(graph, name.c_str(), files);
  // The caller gets the error too, after the notice.
  if (error != PlotFileError::Ok) box.show(TXT_EXPORT_FAILED, TXT_NOTIFICATION_CAPTION);
  return error;
}

}  // namespace kestrion
