// The main window's message handling: routing of posted messages, the
// commands behind the buttons, the results from the communication thread and
// the notification box.
#include "UI_window.h"

#include <cstdlib>
#include <cstring>

#include "layout.h"

namespace kestrion {

MainWindowLogic::MainWindowLogic(FormView& form, MessageChannel& toComm, MessageBoxView& box,
                                 ExportFiles& files)
    : form_(form), toComm_(toComm), box_(box), files_(files) {
  graph.GraphOnCreate();
}

// Each branch must see to the payload: the first two handlers release what they are given, and a
// message of no known kind is released here so that its block is not leaked.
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
      // Zeroed memory matters: a box without a number leaves its field untouched, so that field
      // goes out as 0.
      auto* settings = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
      if (settings == nullptr) break;
      UiGetEDITboxes(settings);
      SendMessage2cm(MSG_REG_SET, reinterpret_cast<uintptr_t>(settings));
      break;
    }
    case ID_LOAD_REGULATOR:
      SendMessage2cm(MSG_REG_GET, 0);
      break;
    case ID_GET_HT: {
      unsigned samples = 0;
      UiGetEDITsmplBox(&samples);
      SendMessage2cm(MSG_MEAS_HT, samples);  // the count itself, no block
      break;
    }
    case ID_EXPORT: {
      // Room for the longest accepted name and its terminator; a longer one is refused before the
      // export starts.
      char fileName[kMaxFileName + 1] = {};
      if (!UiGetEDITfileBox(fileName))
        showNotification(TXT_FILE_NAME_TOO_LONG);
      else if (!store.doExportDataFile(fileName, files_))
        showNotification(TXT_EXPORT_FAILED);
      break;
    }
    case ID_OPEN_PORT: {
      constexpr int kPortBufferSize = 8;
      auto* portName = static_cast<char*>(std::calloc(kPortBufferSize, 1));
      if (portName == nullptr) break;
      // UiGetEDITBoxText passes 7 of the 8 bytes on as the size, terminator included, so at most 6
      // characters arrive: COM123 fits whole.
      UiGetEDITBoxText(portName, ID_PORT_NAME, kPortBufferSize);
      SendMessage2cm(MSG_OPEN_PORT, reinterpret_cast<uintptr_t>(portName));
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
      // Replies to both setting and loading carry the settings in lParam, and the form then shows
      // them; a measurement comes in wParam instead.
      if (lParam != 0) UiSetEDITboxes(reinterpret_cast<const regSettings_float*>(lParam));
      break;
    case MSG_MEAS_HT:
      if (wParam != 0) {
        // The store is filled first, because the graph loads from the store's array and point
        // count, not from the message.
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

void MainWindowLogic::SendMessage2cm(unsigned aMsgId, uintptr_t aData) {
  // Whatever goes to the communication thread travels in lParam, be it a pointer or a plain count;
  // wParam stays 0.
  postOrRelease(toComm_, Direction::ToComm, aMsgId, 0, aData);
}

void MainWindowLogic::UiCreateMsgBox(char* aData) {
  if (aData == nullptr) return;
  showNotification(aData);
  // Released after the box has been shown, since the text is read from this block.
  releasePayload(Direction::ToUi, Message{MSG_MSGBOX, 0, reinterpret_cast<uintptr_t>(aData)});
}

void MainWindowLogic::showNotification(const char* text) {
  // Leaves one byte for the terminator; longer text is cut at the end of the buffer.
  std::size_t length = 0;
  while (length < sizeof TextBuffer - 1 && text[length] != '\0') ++length;
  std::memcpy(TextBuffer, text, length);
  TextBuffer[length] = '\0';
  box_.show(TextBuffer, TXT_NOTIFICATION_CAPTION);
}

}  // namespace kestrion
