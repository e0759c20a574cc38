// Mapping of typed port names to devices, and the per-user alias folder.
#include "linux/port_names.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestrion {

namespace {

// Also the exact length of "ttyUSB0"; whatever follows the seventh character of a typed name is
// dropped before any rule looks at it.
constexpr size_t NAME_CHARS = 7;

// Reads one hop only, without resolving further links. readlink() adds no terminator, so the
// length comes from its result; any failure gives an empty string.
std::string linkTarget(const std::string& link) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

// The limit of three digits keeps the later atoi() in range. An empty string is refused, so a bare
// "USB" is not a family name.
bool allDigits(const std::string& s) {
  if (s.empty() || s.size() > 3) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// With '/' and '.' refused, a name joined to a folder stays directly inside it. The cast matters
// because isalnum() is undefined for negative char values.
bool plainName(const std::string& s) {
  if (s.empty() || s.find("..") != std::string::npos) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "USB0" -> "/dev/ttyUSB0" for the families that keep their number.
std::string familyDevice(const std::string& name) {
  static const char* const families[] = {"USB", "ACM", "S"};
  for (const char* family : families) {
    const size_t len = std::strlen(family);
    // substr() runs only once the prefix has matched, so its start is never past the end. "SER1"
    // matches "S" but fails on "ER1" and can still be an alias.
    if (name.compare(0, len, family) == 0 && allDigits(name.substr(len))) return "/dev/tty" + name;
  }
  if (name.compare(0, 3, "COM") == 0 && allDigits(name.substr(3))) {
    const int n = std::atoi(name.c_str() + 3);
    // COM1 gives /dev/ttyS0 and COM10 gives /dev/ttyS9. COM0 has no counterpart and falls through
    // to the empty result, which sends the caller on to the aliases.
    if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return {};
}

// BRD and a number: the names kestrion-board gives.
bool isBoardName(const std::string& key) {
  return key.compare(0, 3, "BRD") == 0 && allDigits(key.substr(3));
}

std::string lockPathOf(const std::string& link) {
  return link + ".lock";
}

// Gone lets devicePathFor() delete the link and its lock file; Elsewhere refuses the name but
// leaves both in place, because some process still holds the lock.
enum class Board { Alive, Gone, Elsewhere };

// Whether a live board stands behind the alias `link`: its lock is held and
// names the pty the link leads to. A lock that can be taken has no board.
Board boardBehind(const std::string& link) {
  // O_NOFOLLOW refuses a symlink in the lock's place, and O_NONBLOCK keeps the open from waiting
  // should a FIFO stand there.
  const int fd = open(lockPathOf(link).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return Board::Gone;
  // A shared lock is tried so that two lookups at once do not take each other for a board; only an
  // exclusive holder makes it fail with EWOULDBLOCK.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  char pty[PATH_MAX];
  const ssize_t n = read(fd, pty, sizeof pty);
  close(fd);  // lets go of the lock, if this took it
  if (!held) return Board::Gone;
  // The lock file holds the bare pty path with no newline, as BoardAlias::create() writes it, so
  // the bytes compare directly with the link's text.
  const bool same = n > 0 && linkTarget(link) == std::string(pty, static_cast<size_t>(n));
  return same ? Board::Alive : Board::Elsewhere;
}

// The typed name as the map compares it: its first 7 characters, upper case.
std::string keyOf(const char* typedName) {
  return typedName == nullptr ? std::string()
                              : upper(std::string(typedName, strnlen(typedName, NAME_CHARS)));
}

// Repeats the tests of aliasFolderIsPrivate() one at a time to find which failed. The mode is the
// last one left, so it needs no test of its own: 0755 is reported as "0755".
std::string whyNotPrivate(const std::string& folder) {
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != getuid())
    return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return std::string("others may enter it (mode ") + mode + "; it must be 0700)";
}

}  // namespace

std::string defaultAliasFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative or empty value is ignored, since the folder would then depend on the current
  // directory.
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/kestrion";
  return "/tmp/kestrion-" + std::to_string(getuid());
}

bool aliasFolderIsPrivate(const std::string& folder) {
  struct stat st;
  // lstat() rather than stat(), so a symlink to a private folder does not pass. The mask 077
  // covers group and others: 0700 leaves 0, 0750 leaves 050 and is refused.
  if (lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

bool prepareAliasFolder(const std::string& folder) {
  // An existing folder is accepted here but not repaired: its owner and mode must already pass the
  // check below. Only the last path component is created.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return aliasFolderIsPrivate(folder);
}

std::string devicePathFor(const char* typedName, const std::string& aliasFolder,
                          PortProblem* problem) {
  PortProblem ignored;
  PortProblem& why = problem != nullptr ? *problem : ignored;
  // The reason is set ahead of each group of checks, so every early return below carries the one
  // that applies at that point.
  why = PortProblem::BadName;
  if (typedName == nullptr) return {};
  // strnlen() stops after seven bytes, so a full field without a terminator is not overrun.
  const std::string name(typedName, strnlen(typedName, NAME_CHARS));
  if (!plainName(name)) return {};
  why = PortProblem::None;
  // Tested before upper-casing, because device names are case sensitive. This form and the
  // families return a path without checking that the device exists.
  if (name.compare(0, 3, "tty") == 0 && name.size() > 3) return "/dev/" + name;
  const std::string key = upper(name);
  const std::string device = familyDevice(key);
  if (!device.empty()) return device;
  struct stat st;
  if (!aliasFolderIsPrivate(aliasFolder)) {
    why = lstat(aliasFolder.c_str(), &st) == 0 ? PortProblem::FolderNotPrivate
                                               : PortProblem::NoSuchAlias;
    return {};
  }
  const std::string alias = aliasFolder + "/" + key;
  why = PortProblem::NoSuchAlias;
  // lstat() looks at the alias itself: a plain file or folder of that name is not an alias.
  if (lstat(alias.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  if (isBoardName(key)) {
    switch (boardBehind(alias)) {
      case Board::Alive:
        break;
      case Board::Elsewhere:  // its board lives, but the link was moved
        return {};
      case Board::Gone:
        unlink(alias.c_str());
        unlink(lockPathOf(alias).c_str());
        why = PortProblem::StaleBoard;
        return {};
    }
  }
  // stat() follows the link this time; a dangling alias fails here and keeps NoSuchAlias.
  if (stat(alias.c_str(), &st) != 0) return {};
  if (!S_ISCHR(st.st_mode)) {
    why = PortProblem::NotASerialDevice;
    return {};
  }
  why = PortProblem::None;
  // The path of the link is returned, not its target: "brd0" gives <folder>/BRD0.
  return alias;
}

std::string portProblemText(PortProblem problem, const char* typedName,
                            const std::string& aliasFolder) {
  // Messages show the name as it was looked up, cut and in upper case, so "brd0" appears as BRD0.
  const std::string key = keyOf(typedName);
  switch (problem) {
    case PortProblem::None:
      return {};
    case PortProblem::BadName:
      return "\"" + key + "\" is no port name: letters, digits, '_' and '-' only.";
    case PortProblem::NoSuchAlias:
      return "No port " + key + ": no such name in " + aliasFolder + ".";
    case PortProblem::FolderNotPrivate:
      return "The alias folder " + aliasFolder + " is not private: " + whyNotPrivate(aliasFolder) +
             ".";
    case PortProblem::StaleBoard:
      return "No emulated board behind " + key + " (stale name removed).";
    case PortProblem::NotASerialDevice:
      return key + " is not a serial device.";
  }
  return {};
}

AliasLink linkFirstFreeName(const std::string& folder, const std::string& prefix,
                            const std::string& target, bool reuseSame) {
  for (int i = 0; i < kMaxAliases; ++i) {
    const std::string name = prefix + std::to_string(i);
    const std::string path = folder + "/" + name;
    // symlink() fails if the name exists, so testing and claiming are one step and two programs
    // cannot both get the same name.
    if (symlink(target.c_str(), path.c_str()) == 0) return {name, true};
    if (errno != EEXIST) return {};
    // made is false here, which tells the caller that the link is not its own to remove.
    if (reuseSame && linkTarget(path) == target) return {name, false};
    // A link left by a program that did not end cleanly points nowhere:
    // reuse it.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && unlink(path.c_str()) == 0 &&
        symlink(target.c_str(), path.c_str()) == 0)
      return {name, true};
  }
  return {};
}

bool BoardAlias::create(const std::string& folder, const std::string& pty) {
  // Gives up a name held from an earlier call, so an object never owns more than one.
  remove();
  if (!prepareAliasFolder(folder)) {
    if (errno == 0) errno = EPERM;
    return false;
  }
  for (int i = 0; i < kMaxAliases; ++i) {
    const std::string name = "BRD" + std::to_string(i);
    const std::string link = folder + "/" + name;
    const std::string lock = lockPathOf(link);
    // Opened without O_TRUNC: the file may belong to a live board, whose pty path must survive. It
    // is emptied only after the lock is won.
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // Held by a live board, or a lock file that was removed meanwhile.
    struct stat held, named;
    // The previous owner may unlink the file between the open and the lock. The lock would then
    // sit on a file no longer reachable by name, so the inode of the descriptor is compared with
    // that of the path.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &held) != 0 ||
        stat(lock.c_str(), &named) != 0 || held.st_ino != named.st_ino) {
      close(fd);
      continue;
    }
    // The name is this board's now: whatever link a board that is gone left
    // there is stale, whether it points nowhere or at a pty reused since.
    struct stat st;
    const bool free =
        lstat(link.c_str(), &st) != 0 || (S_ISLNK(st.st_mode) && unlink(link.c_str()) == 0);
    // The link comes last, so anyone who can see the new link finds the matching pty path already
    // in the lock file.
    if (free && ftruncate(fd, 0) == 0 &&
        write(fd, pty.data(), pty.size()) == static_cast<ssize_t>(pty.size()) &&
        symlink(pty.c_str(), link.c_str()) == 0) {
      folder_ = folder;
      name_ = name;
      // Keeping the descriptor open is what keeps the lock, and so the name, until remove().
      lockFd_ = fd;
      return true;
    }
    // Saved because close() may overwrite errno, which the caller reads.
    const int error = errno;
    close(fd);
    // When the name was free, the failure came from writing or linking and ends the search.
    // Otherwise something that could not be cleared occupies the name, and the next number is
    // tried.
    if (free) {
      errno = error;
      return false;
    }
  }
  errno = EEXIST;
  return false;
}

void BoardAlias::remove() {
  // Makes a second call, or one on an object that never got a name, do nothing.
  if (lockFd_ < 0) return;
  const std::string link = folder_ + "/" + name_;
  removeAlias(folder_, name_);
  unlink(lockPathOf(link).c_str());
  // Closed last: while the lock is held no other board can take the name, so the two removals
  // above cannot hit a successor's files.
  close(lockFd_);
  lockFd_ = -1;
  name_.clear();
}

void removeAlias(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  struct stat st;
  // The type is checked first so that a regular file under this name is left alone.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(path.c_str());
}

}  // namespace kestrion
