// The run library's names, capacity and order.
#include "model/run_library.h"

#include <algorithm>
#include <cstdio>

#include "model/atomic_file.h"

namespace kestrion {

namespace {

// The UTC calendar date of a day count since 1970-01-01 (H. Hinnant's
// days-to-civil), so that no clock or time-zone call is needed here.
void civilFromDays(std::int64_t z, int& year, unsigned& month, unsigned& day) {
  // Counts days from 1 March of year 0, so that a leap day falls at the end of its year. Day 0
  // becomes 719468: era 4, day 135080 of the era, year 369 of it, day 306 of that year, month
  // index 10, which is 1 January 1970.
  z += 719468;
  // An era is 400 years, 146097 days; the subtraction makes the division round down for negative
  // days too.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Works byte by byte, so each byte of a non-ASCII character becomes its own '_'; "/dev/ttyS0"
// gives "_dev_ttyS0".
std::string portPart(const std::string& port) {
  if (port.empty()) return "unknown";
  std::string out;
  for (const char c : port) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '-' || c == '.' || c == '+';
    out += plain ? c : '_';
  }
  return out;
}

// Run names start with the time: 8 digits, 'T', and end in the suffix.
bool isRunName(const std::string& name) {
  const std::string suffix = kRunFileSuffix;
  // 21 is the 20-character time stamp plus the '-' before the port. The size test comes first
  // because the suffix position and the indexing below rely on it.
  if (name.size() < 21 + suffix.size() ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  for (int i = 0; i < 8; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return name[8] == 'T';
}

std::vector<std::string> runsOldestFirst(RunFolder& folder) {
  std::vector<std::string> names = folder.list();
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& n) { return !isRunName(n); }),
              names.end());
  // The stamp's fields are zero-padded and of fixed width, so plain string order is time order for
  // four-digit years. The binary searches in save() also need this order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string runFileName(std::int64_t takenAtMs, const std::string& port) {
  const std::int64_t msPerDay = 86400000;
  std::int64_t days = takenAtMs / msPerDay;
  std::int64_t msOfDay = takenAtMs % msPerDay;
  // Division truncates toward zero, so times before 1970 need moving to the previous day: -1 ms
  // becomes day -1 at 23:59:59.999.
  if (msOfDay < 0) {
    msOfDay += msPerDay;
    --days;
  }
  int year = 0;
  unsigned month = 0, day = 0;
  civilFromDays(days, year, month, day);
  const auto s = static_cast<unsigned>(msOfDay / 1000);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02u%02u%02u.%03uZ", year, month, day, s / 3600,
                s / 60 % 60, s % 60, static_cast<unsigned>(msOfDay % 1000));
  return std::string(stamp) + "-" + portPart(port) + kRunFileSuffix;
}

RunSaved RunLibrary::save(const RunFile& run) {
  RunSaved saved;
  if (!folder_.make()) return saved;
  std::vector<std::string> names = runsOldestFirst(folder_);
  const std::string base = runFileName(run.takenAtMs, run.port);
  std::string name = base;
  // Each try is rebuilt from the base name, so the second run of the same millisecond and port
  // ends in "-2" and the third in "-3", before the suffix.
  for (unsigned n = 2; std::binary_search(names.begin(), names.end(), name); ++n)
    name = base.substr(0, base.size() - std::string(kRunFileSuffix).size()) + "-" +
           std::to_string(n) + kRunFileSuffix;
  const std::string text = runFileText(run);
  // Old runs are removed only after this write succeeds, so a failed save costs none of them.
  if (!writeFileAtomically(pathOf(name).c_str(), text.data(), text.size(), folder_.files(),
                           &saved.systemError))
    return saved;
  saved.ok = true;
  saved.name = name;
  names.insert(std::upper_bound(names.begin(), names.end(), name), name);
  // names.size() - i is the count from i onward. With capacity 1000 and 1001 names, only i = 0 is
  // visited. A removal that fails is not counted in `removed`.
  for (std::size_t i = 0; names.size() - i > capacity_; ++i) {
    if (names[i] == name) continue;  // never the run just saved
    if (folder_.remove(names[i])) ++saved.removed;
  }
  return saved;
}

std::vector<std::string> RunLibrary::newest(std::size_t count) {
  std::vector<std::string> names = runsOldestFirst(folder_);
  std::reverse(names.begin(), names.end());
  if (names.size() > count) names.resize(count);
  return names;
}

RunFileError RunLibrary::load(const std::string& name, RunFile& out) {
  return readRunFile(pathOf(name).c_str(), out);
}

}  // namespace kestrion
