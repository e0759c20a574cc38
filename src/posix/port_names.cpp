// Mapping of typed port names to devices, and the per-user alias folder.
#include "port_names.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kestrion {

namespace {

constexpr size_t NAME_CHARS = 7;
// Aliases of one kind are numbered 0 to 99.
constexpr int kMaxAliases = 100;

std::string linkTarget(const std::string& link) {
  // readlink writes no terminating zero, so its count sets the string's length. A failure gives an
  // empty string.
  char buf[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

// One to three digits; the limit also keeps the atoi in familyDevice() within int.
bool allDigits(const std::string& s) {
  if (s.empty() || s.size() > 3) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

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
    if (name.compare(0, len, family) == 0 && allDigits(name.substr(len))) return "/dev/tty" + name;
  }
  // COM counts from 1 and ttyS from 0: COM3 gives /dev/ttyS2. COM0 gives no device here, so
  // devicePathFor() goes on to look for an alias of that name.
  if (name.compare(0, 3, "COM") == 0 && allDigits(name.substr(3))) {
    const int n = std::atoi(name.c_str() + 3);
    if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return {};
}

}  // namespace

std::string defaultAliasFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/kestrion";
  return "/tmp/kestrion-" + std::to_string(getuid());
}

bool aliasFolderIsPrivate(const std::string& folder) {
  struct stat st;
  // lstat does not follow links, so a symlink to a private directory is refused too.
  if (lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

bool prepareAliasFolder(const std::string& folder) {
  // An existing folder passes this step whatever its owner or mode; the check below decides.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return aliasFolderIsPrivate(folder);
}

std::string devicePathFor(const char* typedName, const std::string& aliasFolder) {
  if (typedName == nullptr) return {};
  const std::string name(typedName, strnlen(typedName, NAME_CHARS));
  if (!plainName(name)) return {};
  // Tested before upper() because device names are case-sensitive.
  if (name.compare(0, 3, "tty") == 0 && name.size() > 3) return "/dev/" + name;
  const std::string key = upper(name);
  const std::string device = familyDevice(key);
  // A family name wins over an alias spelled the same, so an alias called USB0 is not reached.
  if (!device.empty()) return device;
  if (!aliasFolderIsPrivate(aliasFolder)) return {};
  const std::string alias = aliasFolder + "/" + key;
  struct stat st;
  // Only the link itself is checked: one whose target is gone still gives a path, and opening it
  // then fails.
  if (lstat(alias.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  return alias;
}

AliasLink linkFirstFreeName(const std::string& folder, const std::string& prefix,
                            const std::string& target, bool reuseSame) {
  for (int i = 0; i < kMaxAliases; ++i) {
    const std::string name = prefix + std::to_string(i);
    const std::string path = folder + "/" + name;
    // symlink never overwrites, so testing and claiming the name are one step, and two programs
    // cannot both get it.
    if (symlink(target.c_str(), path.c_str()) == 0) return {name, true};
    // Any other error, such as a missing folder, would meet the next numbers as well.
    if (errno != EEXIST) return {};
    if (reuseSame && linkTarget(path) == target) return {name, false};
    // A link left by a program that did not end cleanly points nowhere:
    // reuse it.
    struct stat st;
    // stat follows the link, so it fails on a dangling one. With BRD0 live and BRD1 dangling, BRD1
    // is linked anew. If another program takes the name after the unlink, symlink fails and the
    // next number is tried.
    if (stat(path.c_str(), &st) != 0 && unlink(path.c_str()) == 0 &&
        symlink(target.c_str(), path.c_str()) == 0)
      return {name, true};
  }
  return {};
}

std::string createBoardAlias(const std::string& folder, const std::string& target) {
  if (!prepareAliasFolder(folder)) return {};
  // Without reuse, a second call for the same target gets a name of its own, so removing one alias
  // leaves the other.
  return linkFirstFreeName(folder, "BRD", target, false).name;
}

void removeAlias(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  struct stat st;
  // unlink removes the link and not its target; anything else under that name stays.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(path.c_str());
}

}  // namespace kestrion
