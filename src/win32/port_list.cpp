/*
 * Walks the present devices of the Ports class, turns each into a ComPort and sorts the result by
 * number. The name comes from the device's hardware key, or from its friendly name where the key
 * gives no COM name; a device with neither is skipped. Where the caller asks for use, comPortUse
 * tries each port in turn, so that listing briefly opens ports.
 */
#include "win32/port_list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "win32/win_api.h"

// SetupAPI's header needs <windows.h> before it.
#include <setupapi.h>

namespace kestrion {

namespace {

// The Ports (COM and LPT) device setup class.
const GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

std::string registryText(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  char text[512] = {};
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyA(set, &device, property, &type,
                                         reinterpret_cast<BYTE*>(text), sizeof text - 1, nullptr) ||
      type != REG_SZ)
    return "";
  return text;
}

// "PortName" in the device's hardware key: the COM name the port has now.
std::string portNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  // This call reports failure with INVALID_HANDLE_VALUE, not with a null key as other registry
  // calls might suggest.
  if (key == INVALID_HANDLE_VALUE) return "";
  char text[64] = {};
  // Registry text may be stored without its ending zero. Leaving the last byte of the zeroed
  // buffer out of the size keeps the text terminated.
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  const bool read = RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(text),
                                     &size) == ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(key);
  return read ? text : "";
}

// Skips the letters COM and reads the rest as a number, so COM10 gives 10 and sorts after COM9,
// where text order would put it first. The name must have passed isComPortName.
unsigned comNumber(const std::string& name) {
  return static_cast<unsigned>(std::strtoul(name.c_str() + 3, nullptr, 10));
}

}  // namespace

bool listComPorts(std::vector<ComPort>& out, bool withUse) {
  out.clear();
  HDEVINFO set = SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return false;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    ComPort port;
    port.friendlyName = registryText(set, device, SPDRP_FRIENDLYNAME);
    port.name = portNameOf(set, device);
    if (!isComPortName(port.name)) port.name = comNameOfFriendlyName(port.friendlyName);
    if (!isComPortName(port.name)) continue;  // a printer port
    for (char& c : port.name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    port.description = descriptionOfFriendlyName(port.friendlyName);
    char id[201] = {};  // an instance ID has at most 200 characters
    if (SetupDiGetDeviceInstanceIdA(set, &device, id, sizeof id, nullptr)) port.instanceId = id;
    port.usb = usbIdentityOfInstanceId(port.instanceId, port.usbIdentity);
    if (withUse) port.use = comPortUse(port.name);
    out.push_back(port);
  }
  SetupDiDestroyDeviceInfoList(set);
  std::sort(out.begin(), out.end(), [](const ComPort& a, const ComPort& b) {
    return comNumber(a.name) < comNumber(b.name);
  });
  return true;
}

ComPortUse comPortUse(const std::string& name) {
  // The device prefix is needed from COM10 on: without it Windows finds only COM1 to COM9 by their
  // bare names.
  const std::string path = "\\\\.\\" + name;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return ComPortUse::Free;
  }
  // The error must be read before another system call can replace it.
  switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return ComPortUse::Held;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ComPortUse::Missing;
    default:
      return ComPortUse::Unknown;
  }
}

}  // namespace kestrion
