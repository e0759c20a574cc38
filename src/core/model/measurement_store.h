// The measurement store: the last measurement in volts, and its export file.
//
// Contract:
// - Errors: a failed allocation leaves the store empty; a failed export
//   returns false and leaves the previous file as it was.
// - Threading: one thread at a time (the UI thread in the windows).
// - Names: UiStoMeasData and doExportDataFile keep the names of the board
//   interface's window layer, whose store this is.
#pragma once

#include "model/board_records.h"
#include "model/export_files.h"

namespace kestrion {

// The measurement store, in volts.
class MeasurementStore {
 public:
  MeasurementStore() = default;
  ~MeasurementStore();
  MeasurementStore(const MeasurementStore&) = delete;
  MeasurementStore& operator=(const MeasurementStore&) = delete;

  // Rebuilds the store from the received entries of one buffer of 256, in
  // index order; null changes nothing.
  void UiStoMeasData(const MeasData* aData);
  // Writes the store to `aFileName`: the header lines, then one line a sample,
  // every line ending in CR LF. Goes through a temporary file beside the
  // target, moved over it once everything is written and committed; where no
  // temporary can be made, writes in place only a target that has no content
  // to keep (a device). False when the file could not be written: the
  // temporary is gone and the previous file is as it was.
  // `systemError` as for writeFileAtomically.
  bool doExportDataFile(const char* aFileName, ExportFiles& files, int* systemError = nullptr);

  floatMeasData* fltMeasData = nullptr;
  unsigned numMeasPoints = 0;
};

}  // namespace kestrion
