// The trace as CSV, written and read in the C convention of numbers.
#include "model/trace_csv.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "model/board_records.h"
#include "model/export_reader.h"
#include "model/file_suffix.h"
#include "model/metrics_text.h"

namespace kestrion {

namespace {

// Both the writer and parseTraceCsv use this prefix, so changing it also changes which files give
// their period back.
constexpr const char* kPeriodComment = "# Tvz_s: ";

// The shortest text that reads back as the same value; empty for NaN, which
// a spreadsheet shows as an empty cell.
template <typename T>
std::string shortest(T value) {
  // An infinity becomes empty text too and, like NaN, is read back as NaN.
  if (!std::isfinite(value)) return {};
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// For people only: parseTraceCsv skips this line like other '#' lines before the header.
std::string settingsComment(const regSettings_float& s) {
  return std::string("# settings: type=") + regulatorName(s.iRegul) + " W=" + shortest(s.iW) +
         " Tvz=" + shortest(s.iTvz) + " K=" + shortest(s.iK) + " Ti=" + shortest(s.iTi) +
         " Td=" + shortest(s.iTd) + " N=" + shortest(s.iN) + " Beta=" + shortest(s.iBeta) +
         " Awindup=" + shortest(s.iAwindup) + " filter=" + shortest(s.iFltr) +
         " Hyst=" + shortest(s.iHyst) + "\n";
}

// One comma-separated field; volts are read as float, the precision they
// were written in.
template <typename T>
bool field(const char*& at, const char* end, bool last, T& out, bool mayBeEmpty) {
  const char* stop = static_cast<const char*>(std::memchr(at, ',', end - at));
  // Only the last field may lack a comma after it, so a row with too few or too many columns
  // fails.
  if (last != (stop == nullptr)) return false;
  if (stop == nullptr) stop = end;
  if (stop == at) {
    out = std::numeric_limits<T>::quiet_NaN();
    at = stop + 1;
    return mayBeEmpty;
  }
  const auto r = std::from_chars(at, stop, out);
  // The number must fill the field: "1.5x" fails, and so does " 1.5", as from_chars skips no white
  // space.
  if (r.ec != std::errc() || r.ptr != stop) return false;
  at = stop + 1;
  return true;
}

}  // namespace

bool isCsvName(const char* name) {
  return endsWithNoCase(name, ".csv");
}

std::string traceCsvText(const std::vector<StepSample>& samples,
                         const std::optional<regSettings_float>& settings,
                         std::optional<double> period) {
  std::string out = "# Kestrion step response\n";
  out += settings ? settingsComment(*settings) : std::string("# settings: unknown\n");
  // Must stay above the header, because the reader looks for the period only until it has met the
  // header.
  out += std::string(kPeriodComment) + (period ? shortest(*period) : std::string("unknown")) + "\n";
  out += std::string(kTraceCsvHeader) + "\n";
  for (const StepSample& s : samples) {
    out += period ? shortest(s.number * *period) : std::string();
    // The cast keeps the text short: 0.1f held as a double would print as 0.10000000149011612, as
    // a float it prints 0.1.
    out += "," + std::to_string(s.number) + "," + shortest(static_cast<float>(s.w)) + "," +
           shortest(static_cast<float>(s.y)) + "," + shortest(static_cast<float>(s.u)) + "\n";
  }
  return out;
}

bool parseTraceCsv(const char* text, std::size_t size, std::vector<StepSample>& samples,
                   std::optional<double>& period, int* line) {
  *line = 0;
  if (size > kMaxExportFileBytes) return false;
  // Rows and period gather in locals and reach the caller only after the last line has passed, so
  // a failure halfway changes neither output.
  std::vector<StepSample> read;
  std::optional<double> t;
  bool headerSeen = false;
  const char* at = text;
  const char* end = text + size;
  for (int number = 1; at < end; ++number) {
    const char* stop = static_cast<const char*>(std::memchr(at, '\n', end - at));
    const char* next = stop == nullptr ? end : stop + 1;
    if (stop == nullptr) stop = end;
    if (stop > at && stop[-1] == '\r') --stop;
    const std::string_view current(at, stop - at);
    at = next;
    *line = number;
    if (!headerSeen) {
      const std::string_view periodComment = kPeriodComment;
      if (current.substr(0, periodComment.size()) == periodComment) {
        const std::string_view value = current.substr(periodComment.size());
        double seconds = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // "unknown" or a malformed period is no error; it just leaves t as it was.
        if (r.ec == std::errc() && r.ptr == value.data() + value.size() && seconds > 0) t = seconds;
        continue;
      }
      if (!current.empty() && current[0] == '#') continue;
      // Before the header even a blank line fails here, while blank lines after it are skipped.
      if (current != kTraceCsvHeader) return false;
      headerSeen = true;
      continue;
    }
    if (current.empty()) continue;
    if (read.size() == static_cast<std::size_t>(MEAS_BUFF_LEN)) return false;
    const char* p = current.data();
    const char* e = p + current.size();
    double time = 0, id = 0;
    float w = 0, y = 0, u = 0;
    // The time must parse if present but is not kept; samples are placed by their id.
    if (!field(p, e, false, time, true) || !field(p, e, false, id, false) ||
        !field(p, e, false, w, true) || !field(p, e, false, y, true) || !field(p, e, true, u, true))
      return false;
    // The id was read as a double, so "3.0" passes and "3.5" does not; the negated test also
    // catches NaN.
    if (!(id >= 0) || id >= MEAS_BUFF_LEN || id != std::floor(id)) return false;
    const auto sampleId = static_cast<unsigned>(id);
    // Ids must rise strictly: 3 then 5 is accepted as a gap, 5 then 5 is refused.
    if (!read.empty() && sampleId <= read.back().number) return false;
    read.push_back(StepSample{sampleId, w, y, u});
  }
  // Without a header, *line stays at the last line read, or 0 for empty text.
  if (!headerSeen) return false;
  *line = 0;
  samples = std::move(read);
  period = t;
  return true;
}

}  // namespace kestrion
