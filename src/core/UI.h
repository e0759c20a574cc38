// The main window's logic, independent of any toolkit: the settings form and
// its commands, the result handler, the measurement store and its export, and
// the notification box.
//
// Contract:
// - Errors: text without a number reads as 0; a failed post or allocation
//   posts nothing; a failed export leaves the previous file as it was and
//   tells the user.
// - Threading: UI thread only. Requests leave through the channel to the
//   communication thread; results arrive through onUsrMessage.
#pragma once

#include <cstddef>
#include <cstdio>

#include "graph.h"
#include "layer2.h"
#include "layer3.h"
#include "messages.h"

namespace kestrion {

// The controls of the main window, by identifier.
class FormView {
 public:
  // Copies at most size − 1 characters of the control's text and a
  // terminator into buf (GetWindowTextA); returns the characters copied.
  virtual int GetWindowText(int id, char* buf, int size) = 0;
  virtual void SetDlgItemText(int id, const char* text) = 0;
  // 1 when the button is checked.
  virtual int IsDlgButtonChecked(int id) = 0;
  // Checks `check` and clears the other buttons of first..last; clears all of
  // them when `check` lies outside the range.
  virtual void CheckRadioButton(int first, int last, int check) = 0;
  // Index of the selected entry, −1 for none.
  virtual int GetComboSelection(int id) = 0;
  // Selects entry `index`; an index outside the list clears the selection.
  virtual void SetComboSelection(int id, int index) = 0;
  // Invalidates the whole client area, with background erasing.
  virtual void InvalidateAll() = 0;

 protected:
  ~FormView() = default;
};

class MessageBoxView {
 public:
  // A box with `text` and `caption`, an OK button, no icon, no owner; the
  // main window stays usable while it is open.
  virtual void show(const char* text, const char* caption) = 0;

 protected:
  ~MessageBoxView() = default;
};

// Writing the export file needs three things from the platform: a temporary
// file beside the target, making what was written to it durable, and
// replacing the target with it.
class ExportFiles {
 public:
  // Creates and opens a new file in the folder of the file `target` stands
  // for (a link is followed to its file); returns its stdio stream (binary)
  // and its name in `tmpName`, or null when none can be made there or the
  // target is no regular file this process may write.
  virtual std::FILE* createTemporaryBeside(const char* target, char* tmpName,
                                           std::size_t tmpNameSize) = 0;
  // Asked when no temporary could be made: true when `target` is written in
  // place because it has no previous content to keep (it exists and is no
  // regular file nor folder: a device, a FIFO).
  virtual bool isWrittenInPlace(const char* target) = 0;
  // Flushes `file` (the open temporary) and has the system put it on the
  // device, so that the replace cannot leave an empty or partial file after
  // a crash; true on success.
  virtual bool commit(std::FILE* file) = 0;
  // Replaces the file `target` stands for by `tmp`; true on success.
  virtual bool replace(const char* tmp, const char* target) = 0;

 protected:
  ~ExportFiles() = default;
};

constexpr const char* TXT_EXPORT_FAILED = "Failed to write the export file.\n";
constexpr const char* TXT_NOTIFICATION_CAPTION = "Notification";
// File names are taken as typed, up to this many characters.
constexpr int kMaxFileName = 259;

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
  bool doExportDataFile(const char* aFileName, ExportFiles& files);

  floatMeasData* fltMeasData = nullptr;
  unsigned numMeasPoints = 0;
};

class MainWindowLogic {
 public:
  // Also makes the plot's pens and rectangles (GraphOnCreate).
  MainWindowLogic(FormView& form, MessageChannel& toComm, MessageBoxView& box, ExportFiles& files);
  MainWindowLogic(const MainWindowLogic&) = delete;
  MainWindowLogic& operator=(const MainWindowLogic&) = delete;

  // Form
  void UiGetEDITboxes(regSettings_float* aPregSettings);
  void UiSetEDITboxes(const regSettings_float* aPregSettings);
  void UiGetEDITsmplBox(unsigned* aSmpls);
  // Reads the export file name, as typed, into a buffer of kMaxFileName + 1.
  void UiGetEDITfileBox(char* afileName);
  // Reads at most aTxtLen - 2 characters of control aId into buff (aTxtLen
  // bytes), terminated.
  void UiGetEDITBoxText(char* buff, int aId, int aTxtLen);

  // Routing of a message posted to the window: the range 0x8001..0x800B to
  // onUsrMessage, MSG_MSGBOX to UiCreateMsgBox; anything else (MSG_PROTO_IDLE
  // among them) is released and ignored.
  void onPosted(const Message& m);

  // Commands and results
  bool OnBtnClick(unsigned controlId);
  long onUsrMessage(unsigned message, uintptr_t wParam, uintptr_t lParam);
  void SendMessage2cm(unsigned aMsgId, uintptr_t aData);

  // Notifications
  void UiCreateMsgBox(char* aData);
  char TextBuffer[256] = {};

  MeasurementStore store;
  Graph graph;

 private:
  // Shows `text` (cut to 255 characters) from TextBuffer, captioned
  // "Notification".
  void showNotification(const char* text);

  FormView& form_;
  MessageChannel& toComm_;
  MessageBoxView& box_;
  ExportFiles& files_;
};

}  // namespace kestrion
