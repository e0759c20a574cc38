// The port box under Wine: at the port name's place and size, its list is
// the ports of its source and SIM, a pick leaves the port's name alone in
// the box, a refresh keeps what was typed, and the form reads and writes it
// as it did the edit box.
#include "win32/port_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/form_view.h"
#include "win32/win_views.h"

namespace kestrion {
namespace {

// Looks the row up in the form's own control table, so the tests follow a change of layout. A
// missing row throws, as there would be nothing to refer to.
const ControlSpec& portNameRow() {
  for (const ControlSpec& c : kControls)
    if (c.id == ID_PORT_NAME) return c;
  throw std::logic_error("no port name row");
}

class PortBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // STATIC is a predefined class, so none has to be registered, and without WS_VISIBLE the
    // parent stays hidden.
    parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 800, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    Win32ControlFactory(parent, GetModuleHandleA(nullptr)).createControl(portNameRow());
    combo = GetDlgItem(parent, ID_PORT_NAME);
    ASSERT_NE(combo, nullptr);
    form.setWindow(parent);
  }
  // Destroying the parent destroys the combo box with it.
  void TearDown() override { DestroyWindow(parent); }

  // CB_GETLBTEXT is given no buffer size, so `text` has to be longer than any entry. A bad index
  // leaves it empty.
  std::string itemText(int index) {
    char text[300] = {};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
  }
  std::string shown() {
    char text[64] = {};
    form.GetWindowText(ID_PORT_NAME, text, sizeof text);
    return text;
  }

  HWND parent = nullptr;
  HWND combo = nullptr;
  Win32FormView form;
  std::vector<ComPort> listed;
  int listings = 0;
  // The source reads `listed` at the time of the call, so changing it between refreshes acts as
  // plugging or unplugging a port.
  PortBox box{[this](std::vector<ComPort>& out) {
    ++listings;
    out = listed;
    return true;
  }};
};

ComPort comPort(const char* name, const char* description) {
  ComPort p;
  p.name = name;
  p.description = description;
  p.use = ComPortUse::Free;
  return p;
}

TEST_F(PortBoxTest, KeepsThePlaceAndSizeOfThePortName) {
  char name[32] = {};
  GetClassNameA(combo, name, sizeof name);
  EXPECT_STREQ(name, "ComboBox");
  RECT r{};
  GetWindowRect(combo, &r);
  // GetWindowRect answers in screen coordinates while the row's are the parent's; the count 2
  // converts both corners of the rectangle.
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  const ControlSpec& row = portNameRow();
  EXPECT_EQ(r.left, row.x);
  EXPECT_EQ(r.top, row.y);
  EXPECT_EQ(r.right - r.left, row.width);
  EXPECT_EQ(r.bottom - r.top, row.height);
}

TEST_F(PortBoxTest, ListsThePortsThenSimAfreshEachTime) {
  listed = {comPort("COM3", "Communications Port"), comPort("COM7", "USB-SERIAL CH340")};
  box.refresh(combo);
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(itemText(0), "COM3  Communications Port  [free]");
  EXPECT_EQ(itemText(1), "COM7  USB-SERIAL CH340  [free]");
  EXPECT_EQ(itemText(2), "SIM  the built-in emulated board");

  listed.pop_back();  // unplugged
  box.refresh(combo);
  // One query for each refresh, with nothing remembered. A list that was not emptied first would
  // now hold 3 + 2 entries instead of 2.
  EXPECT_EQ(listings, 2);
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(itemText(1), "SIM  the built-in emulated board");
}

TEST_F(PortBoxTest, APickLeavesTheNameAlone) {
  listed = {comPort("COM3", "Communications Port"), comPort("COM7", "USB-SERIAL CH340")};
  box.refresh(combo);
  // CB_SETCURSEL puts the entry's whole text in the box and sends the parent no CBN_SELCHANGE, so
  // the test calls showPicked itself.
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  box.showPicked(combo);
  EXPECT_EQ(shown(), "COM7");
  SendMessageA(combo, CB_SETCURSEL, 2, 0);
  box.showPicked(combo);
  EXPECT_EQ(shown(), "SIM");
}

TEST_F(PortBoxTest, WhatWasTypedStaysThroughARefresh) {
  // This name matches no entry of the list, so only the box's own text can carry it through the
  // refresh.
  form.SetDlgItemText(ID_PORT_NAME, "BRD1");
  EXPECT_EQ(shown(), "BRD1");
  listed = {comPort("COM3", "Communications Port")};
  box.refresh(combo);
  EXPECT_EQ(shown(), "BRD1");
  // No entry chosen: nothing replaces the typed name.
  box.showPicked(combo);
  EXPECT_EQ(shown(), "BRD1");
}

}  // namespace
}  // namespace kestrion
