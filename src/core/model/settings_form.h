// The settings form: its readers and writers over FormView, over the fields
// of model/settings_fields.h. The windows, the command line's NAME=VALUE
// reader and the fuzz target all go through these, so every front end reads
// a number the same way.
//
// Contract:
// - Errors: none reported. A numeric box counts by its first 23
//   characters, the first comma read as a point, "%f" in the C locale; a box
//   without a number leaves its field as it was.
// - Threading: no state of their own; the FormView's thread.
// - Names: the UiGetEDIT* and UiSetEDITboxes readers and writers keep the
//   names of the board interface's window layer.
#pragma once

#include <cstddef>

#include "model/form_view.h"
#include "model/settings.h"
#include "model/settings_fields.h"

namespace kestrion {

// Reads the boxes into aPregSettings: W to Beta, then the filter and the
// type (the first checked button; none leaves iRegul), then Awindup and Hyst.
void UiGetEDITboxes(FormView& form, regSettings_float* aPregSettings);
// Shows a record: every number in "%g", the filter entry (none outside
// 0..3), and the type's button (1 PSD, 2 BPSD, 3 and up ON-OFF, none for 0
// or less).
void UiSetEDITboxes(FormView& form, const regSettings_float* aPregSettings);
// The sample count: at most 9 characters count; 0 when there is no number.
void UiGetEDITsmplBox(FormView& form, unsigned* aSmpls);
// Reads the export file name, as typed up to its first line end, into a
// buffer of kMaxFileName + 1; false (and an empty name) when it is longer
// than kMaxFileName characters.
bool UiGetEDITfileBox(FormView& form, char* afileName);
// Reads at most aTxtLen - 2 characters of control aId into buff (aTxtLen
// bytes), terminated.
void UiGetEDITBoxText(FormView& form, char* buff, int aId, int aTxtLen);

}  // namespace kestrion
