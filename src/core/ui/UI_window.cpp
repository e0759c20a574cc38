// The main window's message handling: routing of posted messages, the
// commands behind the buttons, the results from the communication thread and
// the notification box.
#include "UI_window.h"

#include <cstring>

#include "layout.h"

namespace kestrion {

MainWindowLogic::MainWindowLogic(FormView& form, MessageChannel& toComm, MessageBoxView& box,
                                 ExportFiles& files)
    : form_(form), toComm_(toComm), box_(box), files_(files) {
  graph.GraphOnCreate();
}

void MainWindowLogic::onPosted(const Message& m) {
  if (isUserRange(m.id))
    onUsrMessage(m.id, m.wParam, m.lParam);
  else if (m.id == MSG_MSGBOX)
    UiCreateMsgBox(reinterpret_cast<char*>(m.lParam));
  else
    releasePayload(Direction::ToUi, m);
}

bool MainWindowLogic::OnBtnClick(unsigned controlId) {
  switch (controlId) {
    case ID_SET_REGULATOR: {
      regSettings_float settings{};  // a box without a number leaves its 0
      UiGetEDITboxes(form_, &settings);
      postSetSettings(toComm_, settings);
      break;
    }
    case ID_LOAD_REGULATOR:
      postGetSettings(toComm_);
      break;
    case ID_GET_HT: {
      unsigned samples = 0;
      UiGetEDITsmplBox(form_, &samples);
      postMeasure(toComm_, samples);
      break;
    }
    case ID_EXPORT: {
      char fileName[kMaxFileName + 1] = {};
      UiGetEDITfileBox(form_, fileName);
      if (!store.doExportDataFile(fileName, files_)) showNotification(TXT_EXPORT_FAILED);
      break;
    }
    case ID_OPEN_PORT: {
      constexpr int kPortBufferSize = 8;  // so at most 6 characters count
      char portName[kPortBufferSize] = {};
      UiGetEDITBoxText(form_, portName, ID_PORT_NAME, kPortBufferSize);
      postOpenPort(toComm_, portName);
      break;
    }
    default:  // radio buttons, and identifiers no control carries
      break;
  }
  return true;
}

long MainWindowLogic::onUsrMessage(unsigned message, uintptr_t wParam, uintptr_t lParam) {
  switch (message) {
    case MSG_REG_GET:
    case MSG_REG_SET:
      if (lParam != 0) UiSetEDITboxes(form_, reinterpret_cast<const regSettings_float*>(lParam));
      break;
    case MSG_MEAS_HT:
      if (wParam != 0) {
        store.UiStoMeasData(reinterpret_cast<const MeasData*>(wParam));
        graph.LoadData(store.fltMeasData, store.numMeasPoints);
        form_.InvalidateAll();
      }
      break;
    default:
      break;
  }
  // The window owns every result it is handed, used or not.
  releasePayload(Direction::ToUi, Message{message, wParam, lParam});
  return 1;
}

void MainWindowLogic::UiCreateMsgBox(char* aData) {
  if (aData == nullptr) return;
  showNotification(aData);
  releasePayload(Direction::ToUi, Message{MSG_MSGBOX, 0, reinterpret_cast<uintptr_t>(aData)});
}

void MainWindowLogic::showNotification(const char* text) {
  std::size_t length = 0;
  while (length < sizeof TextBuffer - 1 && text[length] != '\0') ++length;
  std::memcpy(TextBuffer, text, length);
  TextBuffer[length] = '\0';
  box_.show(TextBuffer, TXT_NOTIFICATION_CAPTION);
}

}  // namespace kestrion
