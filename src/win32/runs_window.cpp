/*
 * Shows the panel's run history in a list view and turns clicks there into calls on the panel.
 * reload() loads the history into the table model and fills every row anew, giving each row its
 * run's number, so that check marks and selections find the run whatever the sort order.
 * procedure() gets the messages and passes them to the object's methods. Filling the list sends
 * notifications of its own, which loading_ keeps from being taken for the user's clicks.
 */
#include "win32/runs_window.h"

#include <commctrl.h>

#include <vector>

#include "report/report_plot.h"
#include "ui/runs_report.h"
#include "win32/owned_window.h"
#include "win32/wide_text.h"

namespace kestrion {

namespace {

constexpr const char* kClassName = "KestrionRuns";
// These come back in the low word of WM_COMMAND, which onCommand() switches on, and for the list
// as idFrom in WM_NOTIFY.
enum ChildId : int {
  kListId = 1,
  kRemoveId,
  kOpenId,
  kTvzLabelId,
  kTvzId,
  kKeepRunsId,
  kPutInFormId,
  kExportId,
  kReportId
};
constexpr int kMargin = 8;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 26;
constexpr int kTvzLabelWidth = 28;
constexpr int kTvzWidth = 70;
constexpr int kKeepRunsWidth = 170;

std::wstring wide(const std::string& utf8) {
  return wideOfUtf8(utf8.c_str());
}

// The size of 10 by 10 only fills the parameters; layout() places the control later. For a child
// window the menu parameter carries its identifier.
HWND child(HWND parent, HINSTANCE instance, const char* cls, const char* text, DWORD style, int id,
           DWORD exStyle = 0) {
  HWND hwnd =
      CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return hwnd;
}

// The dialogs belong to `window` while this lives.
class OwnedDialogs {
 public:
  // Keeps the owner found here, so that the destructor restores it on every way out of a method,
  // early returns included.
  OwnedDialogs(Win32FileChooser& dialogs, HWND window) : dialogs_(dialogs), was_(dialogs.owner()) {
    dialogs_.setOwner(window);
  }
  ~OwnedDialogs() { dialogs_.setOwner(was_); }
  OwnedDialogs(const OwnedDialogs&) = delete;
  OwnedDialogs& operator=(const OwnedDialogs&) = delete;

 private:
  Win32FileChooser& dialogs_;
  HWND was_;
};

}  // namespace

RunsWindow::~RunsWindow() {
  destroyOwnedWindow(window_);
}

void RunsWindow::create(HINSTANCE instance, HWND owner) {
  window_ = createOwnedWindow(instance, owner, kClassName, procedure, "Runs", WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, 1100, 340, this);
  if (window_ == nullptr) return;
  // The list is a wide control driven by wide messages, so that heads and cells can show
  // characters outside the ANSI code page. The other controls use the ANSI calls.
  list_ =
      CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                      WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 10, 10, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
  SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  // A mask of 0 applies the whole style value. The check boxes are state images of the rows, which
  // reload() sets and onCheckChanged() reads.
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // Columns are made once, in the model's order; reload() replaces only the rows and relies on
  // cell i belonging to column i.
  for (std::size_t i = 0; i < model_.columnCount(); ++i) {
    std::wstring title = wide(model_.heads()[i]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title.data();
    column.cx = i == 0 ? 60 : 70;
    column.iSubItem = static_cast<int>(i);
    SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  open_ = child(window_, instance, "BUTTON", "Open run...", BS_PUSHBUTTON, kOpenId);
  tvzLabel_ = child(window_, instance, "STATIC", "Tvz s", SS_CENTERIMAGE, kTvzLabelId);
  tvz_ =
      child(window_, instance, "EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, kTvzId, WS_EX_CLIENTEDGE);
  // Filled in at creation only: a later change of the panel's period does not reach this field,
  // and what the user typed stays.
  if (const auto period = panel_.period()) {
    char text[32];
    snprintf(text, sizeof text, "%.7g", *period);
    SetWindowTextA(tvz_, text);
  }
  keepRuns_ = child(window_, instance, "BUTTON", "Keep runs in the library",
                    BS_AUTOCHECKBOX | WS_TABSTOP, kKeepRunsId);
  putInForm_ = child(window_, instance, "BUTTON", "Put in form", BS_PUSHBUTTON, kPutInFormId);
  export_ = child(window_, instance, "BUTTON", "Export table...", BS_PUSHBUTTON, kExportId);
  report_ = child(window_, instance, "BUTTON", "Save report...", BS_PUSHBUTTON, kReportId);
  remove_ = child(window_, instance, "BUTTON", "Remove run", BS_PUSHBUTTON, kRemoveId);
  // A WM_SIZE sent during creation came before these controls existed, so they are placed here.
  layout();
}

// After a failed creation window_ stays null and the next call tries again. The rows are filled
// before the window appears, so it does not come up with an old history.
void RunsWindow::show(HINSTANCE instance, HWND owner) {
  if (window_ == nullptr) create(instance, owner);
  if (window_ == nullptr) return;
  reload();
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
}

// Puts one row of controls below the list, a group at each side. With a client area of 1000 by 300
// the list reaches from 8 to 258 and the row starts at 266. The right group starts at 1000 - 4 *
// 104 = 584, so its last button ends at 992, one margin from the edge.
void RunsWindow::layout() {
  RECT client;
  // Fails while window_ is null, as it still is when messages arrive from inside the window's
  // creation.
  if (!GetClientRect(window_, &client)) return;
  const int listBottom = client.bottom - kButtonHeight - 2 * kMargin;
  const int y = listBottom + kMargin;
  MoveWindow(list_, kMargin, kMargin, client.right - 2 * kMargin, listBottom - kMargin, TRUE);
  int x = kMargin;
  const auto place = [&](HWND hwnd, int width) {
    MoveWindow(hwnd, x, y, width, kButtonHeight, TRUE);
    x += width + kMargin;
  };
  place(open_, kButtonWidth);
  place(tvzLabel_, kTvzLabelWidth);
  place(tvz_, kTvzWidth);
  place(keepRuns_, kKeepRunsWidth);
  x = client.right - 4 * (kButtonWidth + kMargin);
  place(putInForm_, kButtonWidth);
  place(export_, kButtonWidth);
  place(report_, kButtonWidth);
  place(remove_, kButtonWidth);
}

void RunsWindow::reload() {
  if (list_ == nullptr) return;
  // Inserting rows and setting their boxes sends LVN_ITEMCHANGED at once. Without this flag each
  // would run onCheckChanged() as if the user had clicked.
  loading_ = true;
  model_.load(panel_.runs());
  // The selection goes with the rows, so a caller that needs it must read selectedRuns() before.
  SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
  int row = 0;
  for (const RunsRow& r : model_.rows()) {
    for (std::size_t column = 0; column < r.cells.size(); ++column) {
      std::wstring text = wide(r.cells[column].text);
      LVITEMW item{};
      item.iItem = row;
      item.iSubItem = static_cast<int>(column);
      item.pszText = text.data();
      // Column 0 creates the row and has to come first; the other columns only set text in a row
      // that exists.
      if (column == 0) {
        item.mask = LVIF_TEXT | LVIF_PARAM;
        // The run's number, not its row, identifies it later, since sorting and removing move the
        // rows.
        item.lParam = static_cast<LPARAM>(r.number);
        SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      } else {
        item.mask = LVIF_TEXT;
        SendMessageW(list_, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      }
    }
    // State image 2 is the checked box, 1 the empty one.
    LVITEMW state{};
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(r.shown ? 2 : 1);
    SendMessageW(list_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    ++row;
  }
  SendMessageA(keepRuns_, BM_SETCHECK, panel_.keepingRuns() ? BST_CHECKED : BST_UNCHECKED, 0);
  loading_ = false;
}

// With the table sorted by column 2 ascending, a click on column 2 passes false and one on column
// 3 passes true, so a new column starts ascending.
void RunsWindow::onColumnClick(int column) {
  const auto index = static_cast<std::size_t>(column);
  // A second click on the same head turns the order round.
  model_.sortBy(index, model_.sortColumn() != index || !model_.ascending());
  reload();
}

void RunsWindow::onCheckChanged(int row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return;
  const auto state = SendMessageW(list_, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK);
  // The state image's index lies in bits 12 to 15: 0x2000 gives 2, the checked box, and 0x1000
  // gives 1, the empty one.
  const bool checked = ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
  if (panel_.runs().setShown(static_cast<unsigned>(item.lParam), checked)) changed_();
}

// Each search starts after the row it is given, so -1 makes it begin with row 0, and a result of
// -1 ends it. The numbers come in the order of the rows on display.
std::vector<unsigned> RunsWindow::selectedRuns() const {
  std::vector<unsigned> numbers;
  int row = -1;
  while ((row = static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(row),
                                              LVNI_SELECTED))) >= 0) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
      numbers.push_back(static_cast<unsigned>(item.lParam));
  }
  return numbers;
}

// The numbers are collected before anything is removed, because reload() clears the selection they
// are read from.
void RunsWindow::removeSelected() {
  const std::vector<unsigned> numbers = selectedRuns();
  if (numbers.empty()) return;
  for (unsigned number : numbers) panel_.runs().remove(number);
  reload();
  changed_();
}

void RunsWindow::openRun() {
  char tvz[64] = {};
  GetWindowTextA(tvz_, tvz, sizeof tvz);
  // Lives to the end of the method, so it covers all that openRunAsked() asks through these
  // dialogs.
  const OwnedDialogs owned(dialogs_, window_);
  // The panel tells the host, which reloads this list.
  if (panel_.openRunAsked(tvz, files_)) changed_();
  panel_.refresh();
}

// Needs exactly one selected row; with none or several the status line says so and the form is
// left alone.
void RunsWindow::putInForm() {
  const std::vector<unsigned> numbers = selectedRuns();
  if (numbers.size() != 1)
    panel_.status.show("Put in form: select one run");
  else
    panel_.putInForm(numbers.front());
  panel_.refresh();
}

void RunsWindow::exportTable() {
  const OwnedDialogs owned(dialogs_, window_);
  // The table is written from the model as the last reload() left it.
  panel_.exportTable(model_.csv(), files_);
  panel_.refresh();
}

// Reports the runs shown, not the selected ones, and checks for them first, so that nobody picks a
// file name for an empty report.
void RunsWindow::saveReport() {
  const std::vector<ReportRun> runs = shownReportRuns(panel_.runs(), model_);
  if (runs.empty()) {
    panel_.status.show(TXT_NO_RUN_SHOWN);
    panel_.refresh();
    return;
  }
  // No PDF here: the report is PNG (WIC) or SVG. The name goes to the
  // report as chosen: it refuses a type it cannot write.
  const OwnedDialogs owned(dialogs_, window_);
  const std::optional<std::string> name = panel_.host()->fileChooser().chooseSaveName(
      {"Save report", "", "report.png", {{"PNG image", ".png"}, {"SVG image", ".svg"}}});
  // Cancelling leaves the status as it was.
  if (!name) return;
  const std::string path = panel_.pathOf(name->c_str());
  const PlotFileError error =
      writeReport(runs, panel_.reportHeader(), kReportPerPage, path.c_str(), files_);
  // A null error text stands for success.
  panel_.status.show(reportSavedText(
      runs.size(), path, error == PlotFileError::Ok ? nullptr : plotFileErrorText(error)));
  panel_.refresh();
}

void RunsWindow::onCommand(int id) {
  switch (id) {
    case kRemoveId:
      removeSelected();
      break;
    case kOpenId:
      openRun();
      break;
    case kPutInFormId:
      putInForm();
      break;
    case kExportId:
      exportTable();
      break;
    case kReportId:
      saveReport();
      break;
    case kKeepRunsId:
      panel_.setKeepingRuns(SendMessageA(keepRuns_, BM_GETCHECK, 0, 0) == BST_CHECKED);
      break;
    default:
      break;
  }
}

LRESULT CALLBACK RunsWindow::procedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<RunsWindow*>(windowObject(hWnd, message, lParam));
  // No object before WM_NCCREATE or once it is detached: such messages get the default handling.
  if (self == nullptr) return DefWindowProcA(hWnd, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      self->layout();
      return 0;
    case WM_CLOSE:
      // Hiding keeps the controls and the Tvz text for the next show().
      ShowWindow(hWnd, SW_HIDE);
      return 0;
    case WM_COMMAND:
      // The edit field sends its own notifications by this message too; only clicks count.
      if (HIWORD(wParam) == BN_CLICKED) self->onCommand(LOWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom != kListId || self->loading_) return 0;
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      // The list reports selection and focus changes with the same code. The exclusive or keeps
      // the bits that differ: ticking a box turns 0x1000 into 0x2000, giving 0x3000 within the
      // mask, while a mere selection gives 0 there.
      if (header->code == LVN_COLUMNCLICK) {
        self->onColumnClick(change->iSubItem);
      } else if (header->code == LVN_ITEMCHANGED && (change->uChanged & LVIF_STATE) &&
                 ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK)) {
        self->onCheckChanged(change->iItem);
      }
      return 0;
    }
    default:
      return DefWindowProcA(hWnd, message, wParam, lParam);
  }
}

}  // namespace kestrion
