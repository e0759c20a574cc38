/* Looks into a running program's main window from outside, for the end-to-end
 * test under Wine, where screen coordinates are the X display's:
 *
 *   win_probe origin TITLE   prints "X Y WIDTH HEIGHT": the screen position
 *                            of the client area's top-left corner and the
 *                            client area's size
 *   win_probe text TITLE ID  prints the text of the child control ID, in
 *                            UTF-8
 *   win_probe items TITLE ID prints how many rows the list view ID holds
 *
 * Exit status 1 when the window or the control does not exist, 2 on bad
 * arguments. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static int printOrigin(HWND window) {
  RECT client;
  POINT origin = {0, 0};
  if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return 1;
  printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
  return 0;
}

static int printText(HWND window, const char* idText) {
  wchar_t text[512];
  char utf8[4 * 512];
  HWND control = GetDlgItem(window, atoi(idText));
  if (control == NULL) return 1;
  /* GetWindowText does not ask another process's controls for their text;
   * WM_GETTEXT does. The wide text keeps what no code page has (a dash). */
  text[0] = L'\0';
  if (!SendMessageTimeoutW(control, WM_GETTEXT, sizeof text / sizeof text[0], (LPARAM)text,
                           SMTO_ABORTIFHUNG, 5000, NULL))
    return 1;
  if (!WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL)) return 1;
  printf("%s\n", utf8);
  return 0;
}

static int printItems(HWND window, const char* idText) {
  HWND list = GetDlgItem(window, atoi(idText));
  DWORD_PTR count = 0;
  /* LVM_GETITEMCOUNT carries no pointer, so it crosses processes as it is. */
  if (list == NULL ||
      !SendMessageTimeoutW(list, 0x1004, 0, 0, SMTO_ABORTIFHUNG, 5000, &count))
    return 1;
  printf("%lu\n", (unsigned long)count);
  return 0;
}

int main(int argc, char** argv) {
  const int wantsText = argc == 4 && strcmp(argv[1], "text") == 0;
  const int wantsItems = argc == 4 && strcmp(argv[1], "items") == 0;
  if (!wantsText && !wantsItems && !(argc == 3 && strcmp(argv[1], "origin") == 0)) {
    fprintf(stderr,
            "usage: win_probe origin TITLE | win_probe text TITLE ID | win_probe items TITLE ID\n");
    return 2;
  }
  HWND window = FindWindowA(NULL, argv[2]);
  if (window == NULL) {
    fprintf(stderr, "win_probe: no window \"%s\"\n", argv[2]);
    return 1;
  }
  if (wantsItems) return printItems(window, argv[3]);
  return wantsText ? printText(window, argv[3]) : printOrigin(window);
}
