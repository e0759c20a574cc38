// The serial ports present on this machine and the running kestrion-board
// programs, as plain records for a front end to show or print.
//
// Serial ports come from libserialport's enumeration (which reads /sys); for
// each one the record adds the stable path under /dev/serial/by-id, the short
// name to type (see port_names.h) and who holds the device open. Boards come
// from the BRDn aliases in the user's private alias folder.
//
// Whether a port is held is found without touching the device: opening a
// serial port raises DTR and resets many boards, so the listing never opens
// it. Instead it reads the open files of every process under /proc and
// compares their devices with the port's. Processes of other users cannot be
// inspected unless running as root; `useComplete` says whether every process
// was seen.
//
// Contract:
// - Errors: listPorts() returns a code; when the system's ports cannot be
//   enumerated the boards are still listed.
// - Threading: no state; safe from any thread. A listing reads /proc and
//   /sys and takes a few milliseconds: call it from an event, not a timer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrion {

// A process that has the port's device open.
struct PortHolder {
  int pid = 0;
  std::string program;  // the process's name as the kernel keeps it (/proc/PID/comm)
};

enum class PortUse {
  Free,      // no process seen with the device open
  Held,      // held by the programs in `holders`
  NoAccess,  // this user may not open the device (not in its group, e.g. dialout)
};

struct PortInfo {
  std::string typedName;    // what to type as the port name; empty when no short name reaches it
  std::string device;       // the device node: /dev/ttyUSB0, for a board its pty /dev/pts/3
  std::string byIdPath;     // /dev/serial/by-id/usb-..., empty when the device has none
  std::string description;  // the system's one-line description of the port
  bool usb = false;         // the fields below are known
  uint16_t usbVendor = 0;
  uint16_t usbProduct = 0;
  std::string manufacturer;  // the USB strings; empty when the device gives none
  std::string product;
  std::string serialNumber;
  bool board = false;  // a running kestrion-board; `boardPid` is that program
  int boardPid = 0;
  PortUse use = PortUse::Free;
  bool useComplete = false;         // every process on the machine could be inspected
  std::vector<PortHolder> holders;  // other than the board itself
};

// Where the listing looks; tests point these at fake trees.
struct PortListPlaces {
  std::string aliasFolder;                       // empty: defaultAliasFolder()
  std::string byIdFolder = "/dev/serial/by-id";  // the stable names udev makes
  std::string procFolder = "/proc";
};

enum class PortListResult {
  Ok,
  SystemPortsUnavailable,  // the system's enumeration failed; only boards are listed
};

// Fills `ports` (emptied first): the serial ports in the order of their
// device names (ttyS2 before ttyS10), then the boards.
PortListResult listPorts(std::vector<PortInfo>& ports, const PortListPlaces& places = {});

// The short name that reaches `device` ("/dev/ttyUSB0" -> "USB0") through
// port_names.h, or empty when none does.
std::string typedNameOf(const std::string& device, const std::string& aliasFolder);

// The link under `byIdFolder` that leads to `device` (after following
// `device`'s own links), or empty: the name that stays the same for a USB
// device however often, and wherever, it is plugged in.
std::string byIdPathOf(const std::string& device,
                       const std::string& byIdFolder = "/dev/serial/by-id");

// "free", "held", "no-access": for printing and for JSON.
const char* portUseName(PortUse use);

}  // namespace kestrion
