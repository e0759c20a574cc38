// The port listing: libserialport's enumeration, the by-id links, the board
// aliases and one pass over /proc for the holders.
#include "linux/port_list.h"

#include <dirent.h>
#include <libserialport.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "linux/port_names.h"

namespace kestrion {

namespace {

namespace fs = std::filesystem;

// Pseudo-terminal slaves have majors 136-143, 256 minors each.
constexpr unsigned PTS_MAJOR_FIRST = 136;
constexpr unsigned PTS_MAJOR_LAST = 143;

// Who has which character device open, from one pass over /proc.
struct OpenDevices {
  std::multimap<dev_t, PortHolder> holders;
  std::map<unsigned, int> ptyMasters;  // pty index -> pid holding its master
  bool complete = true;                // every process could be inspected
};

bool isNumber(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s)
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  return true;
}

std::string readFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The pty index a /dev/ptmx descriptor stands for, from its fdinfo; -1 when
// the kernel does not say.
long ptyIndexOf(const std::string& fdinfoPath) {
  std::ifstream in(fdinfoPath);
  std::string line;
  static const char key[] = "tty-index:";
  while (std::getline(in, line)) {
    if (line.compare(0, sizeof key - 1, key) == 0)
      return std::strtol(line.c_str() + sizeof key - 1, nullptr, 10);
  }
  return -1;
}

void scanProcess(const std::string& procFolder, const char* pidText, OpenDevices& open) {
  const std::string base = procFolder + "/" + pidText;
  const std::string fdFolder = base + "/fd";
  DIR* fds = opendir(fdFolder.c_str());
  if (fds == nullptr) {
    // A process that ended meanwhile holds nothing; one we may not inspect might.
    if (errno != ENOENT) open.complete = false;
    return;
  }
  const int pid = std::atoi(pidText);
  std::string program;
  while (dirent* entry = readdir(fds)) {
    if (!isNumber(entry->d_name)) continue;
    const std::string fdPath = fdFolder + "/" + entry->d_name;
    char target[64];
    const ssize_t n = readlink(fdPath.c_str(), target, sizeof target - 1);
    if (n <= 5 || std::strncmp(target, "/dev/", 5) != 0) continue;  // files, pipes, sockets
    target[n] = '\0';
    if (std::strcmp(target, "/dev/ptmx") == 0 || std::strcmp(target, "/dev/pts/ptmx") == 0) {
      const long index = ptyIndexOf(base + "/fdinfo/" + entry->d_name);
      if (index >= 0) open.ptyMasters[static_cast<unsigned>(index)] = pid;
      continue;
    }
    struct stat st;
    if (stat(fdPath.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    if (program.empty()) program = readFirstLine(base + "/comm");
    open.holders.emplace(st.st_rdev, PortHolder{pid, program});
  }
  closedir(fds);
}

OpenDevices scanOpenDevices(const std::string& procFolder) {
  OpenDevices open;
  DIR* proc = opendir(procFolder.c_str());
  if (proc == nullptr) {
    open.complete = false;
    return open;
  }
  while (dirent* entry = readdir(proc)) {
    if (isNumber(entry->d_name)) scanProcess(procFolder, entry->d_name, open);
  }
  closedir(proc);
  // A process with the same device open twice is one holder.
  for (auto it = open.holders.begin(); it != open.holders.end();) {
    auto next = std::next(it);
    if (next != open.holders.end() && next->first == it->first &&
        next->second.pid == it->second.pid)
      open.holders.erase(next);
    else
      ++it;
  }
  return open;
}

// Fills the use of `port` from the processes that hold `device`, leaving out
// `exceptPid` (a board's own hold on its pty).
void fillUse(PortInfo& port, const OpenDevices& open, int exceptPid) {
  port.useComplete = open.complete;
  struct stat st;
  if (stat(port.device.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
    const auto range = open.holders.equal_range(st.st_rdev);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second.pid != exceptPid) port.holders.push_back(it->second);
    }
  }
  if (!port.holders.empty())
    port.use = PortUse::Held;
  else if (access(port.device.c_str(), R_OK | W_OK) != 0)
    port.use = PortUse::NoAccess;
  else
    port.use = PortUse::Free;
}

// The link under `folder` that points at `device`; compared by path, so a
// link to a device node that is not (yet) there still matches.
std::string byIdPathFor(const std::string& device, const std::string& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (!entry.is_symlink(error)) continue;
    fs::path target = fs::read_symlink(entry.path(), error);
    if (error) continue;
    if (target.is_relative()) target = entry.path().parent_path() / target;
    if (target.lexically_normal() == fs::path(device)) return entry.path().string();
  }
  return {};
}

std::string text(const char* s) {
  return s != nullptr ? s : "";
}

PortListResult listSystemPorts(std::vector<PortInfo>& ports) {
  sp_port** list = nullptr;
  if (sp_list_ports(&list) != SP_OK) return PortListResult::SystemPortsUnavailable;
  for (sp_port** p = list; *p != nullptr; ++p) {
    PortInfo port;
    port.device = text(sp_get_port_name(*p));
    port.description = text(sp_get_port_description(*p));
    int vendor = 0;
    int product = 0;
    if (sp_get_port_transport(*p) == SP_TRANSPORT_USB &&
        sp_get_port_usb_vid_pid(*p, &vendor, &product) == SP_OK) {
      port.usb = true;
      port.usbVendor = static_cast<uint16_t>(vendor);
      port.usbProduct = static_cast<uint16_t>(product);
      port.manufacturer = text(sp_get_port_usb_manufacturer(*p));
      port.product = text(sp_get_port_usb_product(*p));
      port.serialNumber = text(sp_get_port_usb_serial(*p));
    }
    ports.push_back(std::move(port));
  }
  sp_free_port_list(list);
  return PortListResult::Ok;
}

// The boards whose alias leads to a pty that a process still serves.
void listBoards(const std::string& aliasFolder, const OpenDevices& open,
                std::vector<PortInfo>& ports) {
  if (!aliasFolderIsPrivate(aliasFolder)) return;
  std::vector<PortInfo> boards;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(aliasFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, 3, "BRD") != 0 || !isNumber(name.c_str() + 3)) continue;
    if (!entry.is_symlink(error)) continue;
    // The same test an open makes: a name it would refuse is no board.
    if (devicePathFor(name.c_str(), aliasFolder).empty()) continue;
    struct stat st;
    if (stat(entry.path().c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    const unsigned major = ::major(st.st_rdev);
    if (major < PTS_MAJOR_FIRST || major > PTS_MAJOR_LAST) continue;
    const unsigned index = (major - PTS_MAJOR_FIRST) * 256 + ::minor(st.st_rdev);
    const auto master = open.ptyMasters.find(index);
    if (master == open.ptyMasters.end()) continue;  // nobody serves it: a stale alias
    PortInfo board;
    board.typedName = name;
    board.device = fs::read_symlink(entry.path(), error).string();
    board.description = "kestrion-board";
    board.board = true;
    board.boardPid = master->second;
    fillUse(board, open, board.boardPid);
    boards.push_back(std::move(board));
  }
  std::sort(boards.begin(), boards.end(), [](const PortInfo& a, const PortInfo& b) {
    return std::atoi(a.typedName.c_str() + 3) < std::atoi(b.typedName.c_str() + 3);
  });
  for (PortInfo& board : boards) ports.push_back(std::move(board));
}

// ttyS2 before ttyS10: the trailing numbers compare as numbers.
bool deviceOrder(const PortInfo& a, const PortInfo& b) {
  const auto split = [](const std::string& s) {
    size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
    return std::make_pair(s.substr(0, digits), std::atol(s.c_str() + digits));
  };
  return split(a.device) < split(b.device);
}

}  // namespace

PortListResult listPorts(std::vector<PortInfo>& ports, const PortListPlaces& places) {
  ports.clear();
  const std::string aliasFolder =
      places.aliasFolder.empty() ? defaultAliasFolder() : places.aliasFolder;
  const OpenDevices open = scanOpenDevices(places.procFolder);
  const PortListResult result = listSystemPorts(ports);
  std::sort(ports.begin(), ports.end(), deviceOrder);
  for (PortInfo& port : ports) {
    port.typedName = typedNameOf(port.device, aliasFolder);
    port.byIdPath = byIdPathFor(port.device, places.byIdFolder);
    fillUse(port, open, 0);
  }
  listBoards(aliasFolder, open, ports);
  return result;
}

std::string typedNameOf(const std::string& device, const std::string& aliasFolder) {
  static const char prefix[] = "/dev/tty";
  if (device.compare(0, sizeof prefix - 1, prefix) != 0) return {};
  const std::string rest = device.substr(sizeof prefix - 1);
  for (const std::string& candidate : {rest, "tty" + rest}) {
    if (devicePathFor(candidate.c_str(), aliasFolder) == device) return candidate;
  }
  return {};
}

std::string byIdPathOf(const std::string& device, const std::string& byIdFolder) {
  std::error_code error;
  const fs::path real = fs::canonical(device, error);
  return byIdPathFor(error ? device : real.string(), byIdFolder);
}

const char* portUseName(PortUse use) {
  switch (use) {
    case PortUse::Free:
      return "free";
    case PortUse::Held:
      return "held";
    case PortUse::NoAccess:
      return "no-access";
  }
  return "free";
}

}  // namespace kestrion
