#include "win32/runs_window.h"

#include <commctrl.h>

#include <vector>

#include "model/metrics_text.h"
#include "win32/wide_text.h"

namespace kestrion {

namespace {

constexpr const char* kClassName = "KestrionRuns";
constexpr int kListId = 1;
constexpr int kRemoveId = 2;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 26;

}  // namespace

RunsWindow::~RunsWindow() {
  if (window_ != nullptr) {
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void RunsWindow::create(HINSTANCE instance, HWND owner) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  RegisterClassExA(&wc);  // fails harmlessly when already registered
  window_ = CreateWindowExA(0, kClassName, "Runs", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, 900, 320, owner, nullptr, instance, this);
  if (window_ == nullptr) return;
  const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  list_ =
      CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                      WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 10, 10, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
  SendMessageW(list_, WM_SETFONT, font, FALSE);
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (std::size_t i = 0; i < kRunColumnCount; ++i) {
    std::wstring title = wideOf(kRunColumns[i]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title.data();
    column.cx = i == 0 ? 60 : 70;
    column.iSubItem = static_cast<int>(i);
    SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  remove_ =
      CreateWindowExA(0, "BUTTON", "Remove run", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0,
                      kButtonWidth, kButtonHeight, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRemoveId)), instance, nullptr);
  SendMessageA(remove_, WM_SETFONT, font, FALSE);
  layout();
}

void RunsWindow::show(HINSTANCE instance, HWND owner) {
  if (window_ == nullptr) create(instance, owner);
  if (window_ == nullptr) return;
  reload();
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
}

void RunsWindow::layout() {
  RECT client;
  if (!GetClientRect(window_, &client)) return;
  const int listBottom = client.bottom - kButtonHeight - 2 * kMargin;
  MoveWindow(list_, kMargin, kMargin, client.right - 2 * kMargin, listBottom - kMargin, TRUE);
  MoveWindow(remove_, client.right - kMargin - kButtonWidth, listBottom + kMargin, kButtonWidth,
             kButtonHeight, TRUE);
}

void RunsWindow::reload() {
  if (list_ == nullptr) return;
  loading_ = true;
  SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
  int row = 0;
  for (const Run& run : panel_.runs().runs()) {
    const std::vector<std::string> cells = runRow(run, clockText_(run.takenAtMs));
    for (std::size_t column = 0; column < cells.size(); ++column) {
      std::wstring text = wideOf(cells[column].c_str());
      LVITEMW item{};
      item.iItem = row;
      item.iSubItem = static_cast<int>(column);
      item.pszText = text.data();
      if (column == 0) {
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.lParam = static_cast<LPARAM>(run.number);
        SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      } else {
        item.mask = LVIF_TEXT;
        SendMessageW(list_, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      }
    }
    // State image 2 is the checked box, 1 the empty one.
    LVITEMW state{};
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(run.shown ? 2 : 1);
    SendMessageW(list_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    ++row;
  }
  loading_ = false;
}

void RunsWindow::onCheckChanged(int row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return;
  const auto state = SendMessageW(list_, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK);
  const bool checked = ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
  if (panel_.runs().setShown(static_cast<unsigned>(item.lParam), checked)) changed_();
}

void RunsWindow::removeSelected() {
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
  if (numbers.empty()) return;
  for (unsigned number : numbers) panel_.runs().remove(number);
  reload();
  changed_();
}

LRESULT CALLBACK RunsWindow::procedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<RunsWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcA(hWnd, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      self->layout();
      return 0;
    case WM_CLOSE:
      ShowWindow(hWnd, SW_HIDE);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kRemoveId && HIWORD(wParam) == BN_CLICKED) self->removeSelected();
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == kListId && header->code == LVN_ITEMCHANGED && !self->loading_) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if ((change->uChanged & LVIF_STATE) &&
            ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK))
          self->onCheckChanged(change->iItem);
      }
      return 0;
    }
    default:
      return DefWindowProcA(hWnd, message, wParam, lParam);
  }
}

}  // namespace kestrion
