/*
 * Keeps a folder of run files on disk, picks its default place from the environment, and formats
 * times as text. The constructor ends a non-empty path with '/', which make() needs to reach the
 * last folder and remove() needs to join a name on. An empty path makes make() fail and list()
 * return nothing.
 */
#include "linux/run_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace kestrion {

PosixRunFolder::PosixRunFolder(std::string path) : path_(std::move(path)) {
  if (!path_.empty() && path_.back() != '/') path_ += '/';
}

bool PosixRunFolder::make() {
  // Each parent in turn: mkdir -p.
  for (std::size_t slash = path_.find('/', 1); slash != std::string::npos;
       slash = path_.find('/', slash + 1)) {
    // The search starts at 1 to skip the root slash, so "/a/b/" makes "/a", then "/a/b".
    const std::string part = path_.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST also covers a plain file of that name, so only this check proves that a directory is
  // there.
  struct stat st {};
  return ::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> PosixRunFolder::list() {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path_.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    // d_type saves a stat a file; where the file system leaves it unknown,
    // the name is kept and a read tells later.
    if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

bool PosixRunFolder::remove(const std::string& name) {
  return ::unlink((path_ + name).c_str()) == 0;
}

std::string defaultRunFolderPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/kestrion/runs/";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/kestrion/runs/";
  return {};
}

std::string localTimeText(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  char text[40];
  if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) return {};
  std::string out = text;
  // %z ends in four digits, so two from the end falls between hours and minutes.
  out.insert(out.size() - 2, ":");  // +0100 as ISO 8601 writes it: +01:00
  return out;
}

}  // namespace kestrion
