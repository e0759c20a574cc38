// File name endings in any case.
#include "model/file_suffix.h"

#include <cctype>
#include <cstring>

namespace kestrion {

bool endsWithNoCase(const char* path, const char* suffix) {
  if (path == nullptr || suffix == nullptr) return false;
  const std::size_t length = std::strlen(path);
  const std::size_t tail = std::strlen(suffix);
  if (length < tail) return false;
  // Only the path's characters are folded, so `suffix` must come in lower case; the cast keeps
  // negative chars out of tolower.
  for (std::size_t i = 0; i < tail; ++i)
    if (std::tolower(static_cast<unsigned char>(path[length - tail + i])) != suffix[i])
      return false;
  return true;
}

std::string withExtension(const char* path, const char* extension) {
  std::string name = path != nullptr ? path : "";
  const std::size_t folder = name.find_last_of("/\\");
  const std::size_t start = folder == std::string::npos ? 0 : folder + 1;
  const std::size_t dot = name.rfind('.');
  // In "runs.d/Ht" the dot at 4 lies before start 7 and stays; a dot exactly at start is a leading
  // one.
  if (dot != std::string::npos && dot > start) name.erase(dot);
  return name + extension;
}

}  // namespace kestrion
