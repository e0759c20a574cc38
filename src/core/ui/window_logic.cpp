// The main window's message handling: routing of posted messages, the
// commands behind the buttons, the results from the communication thread and
// the notification box.
#include "ui/window_logic.h"

#include <cstring>
#include <string>

#include "link/notices.h"
#include "model/atomic_file.h"
#include "model/settings_check.h"
#include "model/trace_csv.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"

namespace kestrion {

MainWindowLogic::MainWindowLogic(FormView& form, MessageChannel& toComm, MessageBoxView& box,
                                 ExportFiles& files)
    : form_(form), toComm_(toComm), box_(box), files_(files) {
  graph.GraphOnCreate();
}

void MainWindowLogic::onPosted(const Message& m) {
  // The handling below releases the payload; the runner reads it after.
  std::optional<regSettings_float> settings;
  if ((m.id == MSG_REG_GET || m.id == MSG_REG_SET) && m.lParam != 0)
    settings = *reinterpret_cast<const regSettings_float*>(m.lParam);
  if (isUserRange(m.id)) {
    onUsrMessage(m.id, m.wParam, m.lParam);
  } else if (m.id == MSG_MSGBOX) {
    noteNotice(m.wParam);
    UiCreateMsgBox(reinterpret_cast<char*>(m.lParam));
  } else {
    StatusLine& status = panel_.status;
    if (m.id == MSG_PROTO_IDLE) status.exchangeEnded(static_cast<unsigned>(m.wParam));
    if (m.id == MSG_PORT_OPENED) status.portOpened();
    if (m.id == MSG_FRAME_CORRUPTED) status.answerCorrupted();
    if (m.id == MSG_REQUEST_DROPPED) {
      if (m.wParam == MSG_REG_SET) status.commandDropped(BoardCommand::SetRegulator);
      if (m.wParam == MSG_REG_GET) status.commandDropped(BoardCommand::LoadRegulator);
      if (m.wParam == MSG_MEAS_HT) status.commandDropped(BoardCommand::Measure);
    }
    releasePayload(Direction::ToUi, m);
  }
  const bool ended = panel_.takeEndedMeasurement(store);
  tellExperiment(m, settings ? &*settings : nullptr, ended);
  followTicks();
  // A buffer comes several times a second while the board streams: its
  // running count and numbers wait for the panel's next tick, so the panel
  // redraws a few times a second, not with every buffer. The buffer that
  // completes the measurement shows the final figures at once.
  if (m.id == MSG_MEAS_HT && !ended) return;
  panel_.refresh();
}

void MainWindowLogic::followTicks() {
  if (wantsTicks() == ticksWanted_) return;
  ticksWanted_ = wantsTicks();
  if (PanelHost* host = panel_.host()) host->ticksWanted(ticksWanted_);
}

void MainWindowLogic::onPlotHover(int x, int y) {
  panel_.hover(x, y, store);
  panel_.refresh();
}

void MainWindowLogic::onPlotLeave() {
  panel_.leave();
  panel_.refresh();
}

void MainWindowLogic::onTick(uint64_t nowMs) {
  panel_.tick(nowMs);
  if (panel_.takeEndedMeasurement(store)) experiment_.measurementEnded(store);
  experiment_.tick(nowMs);
  panel_.refresh();
  followTicks();
}

void MainWindowLogic::tellExperiment(const Message& m, const regSettings_float* settings,
                                     bool ended) {
  if (settings != nullptr) experiment_.settingsArrived(m.id, *settings);
  if (m.id == MSG_PROTO_IDLE) experiment_.exchangeEnded(static_cast<unsigned>(m.wParam));
  if (m.id == MSG_REQUEST_DROPPED) experiment_.requestDropped(static_cast<unsigned>(m.wParam));
  if (m.id == MSG_MSGBOX) {
    const Notice notice = noticeCode(m.wParam);
    if (notice == Notice::PortLost || notice == Notice::PortClosed) experiment_.portGone();
  }
  if (ended) experiment_.measurementEnded(store);
}

void MainWindowLogic::buttonClicked(unsigned controlId) {
  OnBtnClick(controlId);
  // Ends the communication thread's current wait.
  toComm_.post(Message{MSG_WAKE, 0, 0});
}

bool MainWindowLogic::mayClose() {
  if (!experiment_.running()) return true;
  experiment_.windowClosing();
  return false;
}

void MainWindowLogic::windowClosing() {
  experiment_.windowClosing();
  graph.GraphOnClose();
}

bool MainWindowLogic::loadSettings() {
  const bool posted = postGetSettings(toComm_);
  panel_.status.commandSent(BoardCommand::LoadRegulator, 0);
  return posted;
}

bool MainWindowLogic::sendSettings(const regSettings_float& settings) {
  const bool posted = postSetSettings(toComm_, settings);
  panel_.status.commandSent(BoardCommand::SetRegulator, 0);
  return posted;
}

bool MainWindowLogic::measure(unsigned samples) {
  const bool posted = postMeasure(toComm_, samples);
  noteMeasurementSent(samples);
  return posted;
}

bool MainWindowLogic::OnBtnClick(unsigned controlId) {
  if (controlId == ID_RELAY_TEST) {
    if (!relay_.clicked(experiment_)) panel_.status.show("Relay test: another experiment runs");
    panel_.refresh();
    return true;
  }
  // A disabled button sends no click; a click that comes all the same (a
  // keyboard shortcut) must not meet an experiment half-way.
  if (experiment_.running())
    for (int id : kInterferingControls)
      if (controlId == static_cast<unsigned>(id)) return true;
  switch (controlId) {
    case ID_SET_REGULATOR:
      setRegulator();
      break;
    case ID_LOAD_REGULATOR:
      loadSettings();
      break;
    case ID_GET_HT: {
      unsigned samples = 0;
      UiGetEDITsmplBox(form_, &samples);
      measure(samples);
      break;
    }
    case ID_EXPORT: {
      char fileName[kMaxFileName + 1] = {};
      if (!UiGetEDITfileBox(form_, fileName)) {
        panel_.status.show("Export refused: the file name is longer than 259 characters");
        showNotification(TXT_FILE_NAME_TOO_LONG);
        break;
      }
      // An export of nothing would replace an earlier trace with a header.
      if (store.numMeasPoints == 0) {
        panel_.status.show("Nothing measured yet: no file written.");
        break;
      }
      const std::string path = panel_.pathOf(fileName);
      int systemError = 0;
      if (exportTo(fileName, &systemError)) {
        panel_.status.exported(store.numMeasPoints, path.c_str());
      } else {
        panel_.status.exportFailed(path.c_str(), systemError);
        showNotification(TXT_EXPORT_FAILED);
      }
      break;
    }
    case ID_OPEN_PORT: {
      constexpr int kPortBufferSize = 8;  // so at most 6 characters count
      char portName[kPortBufferSize] = {};
      UiGetEDITBoxText(form_, portName, ID_PORT_NAME, kPortBufferSize);
      panel_.status.portRequested(portName);
      panel_.portChosen(portName);
      postOpenPort(toComm_, portName);
      break;
    }
    case ID_SAVE_PLOT: {
      // The export's name gives only the folder the dialog opens in; one too
      // long to read opens it in the working folder.
      char exportName[kMaxFileName + 1] = {};
      UiGetEDITfileBox(form_, exportName);
      if (panel_.savePlot(exportName) == SaveNameError::TooLong)
        showNotification(TXT_FILE_NAME_TOO_LONG);
      break;
    }
    case ID_SUGGEST:
      // After a relay test, its set; else the step run's.
      if (const auto relaySet = relay_.suggestion()) {
        UiSetEDITboxes(form_, &*relaySet);
        panel_.status.show("Suggest: the relay test's set is in the form, unsent.");
      } else if (const auto set = panel_.suggest()) {
        UiSetEDITboxes(form_, &*set);
      }
      break;
    default:  // radio buttons, the panel's, and identifiers no control carries
      panel_.onClick(controlId);
      break;
  }
  panel_.refresh();
  followTicks();
  return true;
}

void MainWindowLogic::setRegulator() {
  // An empty box or a typo would go out as 0: nothing leaves until every
  // box holds a number.
  regSettings_float settings{};
  UiGetEDITboxes(form_, &settings);
  const EntryCheck check = checkSettingsBoxes(form_, settings.iRegul);
  if (check.error != EntryError::None) {
    panel_.status.show(entryErrorText(check));
    return;
  }
  sendSettings(settings);
  StatusLine& status = panel_.status;
  status.noteSettings(limitsText(limitedValues(settings, &form_), FieldNames::Labels));
  if (const auto& held = panel_.boardSettings()) {
    if (const SettingsField* zero = zeroFromSharedSlot(*held, settings))
      status.noteSettings(sharedSlotText(*zero, held->iRegul, FieldNames::Labels));
  }
}

void MainWindowLogic::noteNotice(uintptr_t word) {
  switch (noticeCode(word)) {
    case Notice::OpenFailed:
      panel_.status.portOpenFailed(noticeOpenError(word));
      break;
    case Notice::PortClosed:
      panel_.status.portClosed();
      break;
    case Notice::PortLost:
      panel_.status.portLost();
      break;
    default:
      break;
  }
}

bool MainWindowLogic::exportTo(const char* fileName, int* systemError) {
  if (!isCsvName(fileName)) return store.doExportDataFile(fileName, files_, systemError);
  const std::string text = traceCsvText(stepSamplesOf(store.fltMeasData, store.numMeasPoints),
                                        panel_.settings(), panel_.period());
  return writeFileAtomically(fileName, text.data(), text.size(), files_, systemError);
}

void MainWindowLogic::noteMeasurementSent(unsigned typed) {
  // The communication thread ignores a count of 0 and sends the low 8 bits
  // of any other; the board takes 0 for 256.
  if (typed == 0) {
    panel_.status.samplesRefused();
    return;
  }
  const unsigned sent = typed & 0xFF;
  const unsigned count = samplesTheBoardSends(typed);
  panel_.measurementSent(count);
  panel_.status.commandSent(BoardCommand::Measure, count);
  if (typed > static_cast<unsigned>(MEAS_BUFF_LEN)) panel_.status.samplesCut(typed, sent);
}

long MainWindowLogic::onUsrMessage(unsigned message, uintptr_t wParam, uintptr_t lParam) {
  switch (message) {
    case MSG_REG_GET:
    case MSG_REG_SET:
      if (lParam != 0) {
        const auto* settings = reinterpret_cast<const regSettings_float*>(lParam);
        UiSetEDITboxes(form_, settings);
        // Both are the board's own values: read back, or as it will be sent.
        panel_.settingsKnown(*settings);
        if (message == MSG_REG_GET) {
          panel_.status.settingsArrived();
          if (const SettingsField* zero = zeroNotCarried(*settings))
            panel_.status.noteSettings(sharedSlotText(*zero, settings->iRegul, FieldNames::Labels));
        }
      }
      break;
    case MSG_MEAS_HT:
      if (wParam != 0) {
        const auto* buffer = reinterpret_cast<const MeasData*>(wParam);
        store.UiStoMeasData(buffer);
        graph.LoadData(store.fltMeasData, store.numMeasPoints);
        // Only the traces change: repainting where they were and are leaves
        // the pixels of a whole-window repaint.
        form_.InvalidateTraces(graph.changed, graph.changedCount);
        panel_.samplesArrived(buffer, store);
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
