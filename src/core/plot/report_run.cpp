/*
 * Builds the ReportRun a report draws from a run file or from a run of the history, and writes a
 * set as one line of text. Both reportRunOf overloads make the name drawable and copy samples,
 * figures, set and model; they differ in whether Ms is computed here or taken from the history.
 * Either way the Ms of an unstable loop is dropped, and what the input lacks stays nullopt.
 */
#include "plot/report_run.h"

#include <cstdio>

#include "model/loop_response.h"
#include "model/settings_fields.h"
#include "model/textnum.h"

namespace kestrion {

namespace {

// `name` with each byte that is not part of valid UTF-8 written as \xNN,
// so that a file name in another encoding still draws (the text calls take
// UTF-8 only) and still tells the files apart.
std::string legibleName(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(name[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length > 1 && i + length <= name.size()) {
      // A wrong continuation byte sets length to 0, which also ends this loop. In a Latin-1
      // "café.csv" the byte E9 asks for three bytes but '.' follows, so E9 alone is escaped.
      for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) length = 0;
      // No overlong three- or four-byte forms, no surrogates, nothing past U+10FFFF.
      const unsigned char second = byte(i + 1);
      if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
          (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        length = 0;
    } else if (length > 1) {
      length = 0;
    }
    // Control bytes and 0x7F are valid UTF-8 but are escaped as well: a newline shows as \x0A.
    if (length == 1 && lead >= 0x20 && lead != 0x7F) {
      out += name[i];
      ++i;
    } else if (length > 1) {
      out.append(name, i, length);
      i += length;
    } else {
      // Four characters and the terminator. Only the lead byte is consumed, so the bytes after it
      // are judged afresh.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
      out += escaped;
      ++i;
    }
  }
  return out;
}

std::optional<double> stableMs(const std::optional<Robustness>& r) {
  return r && r->stable ? std::optional<double>(r->ms) : std::nullopt;
}

}  // namespace

ReportRun reportRunOf(const std::string& name, const RunFile& run) {
  ReportRun out;
  out.name = legibleName(name);
  out.samples = run.samples;
  out.period = run.period;
  out.settings = run.settings;
  out.figures = run.figures;
  out.model = run.model;
  if (run.model && run.settings) out.ms = stableMs(loopRobustness(run.model->model, *run.settings));
  return out;
}

ReportRun reportRunOf(const std::string& name, const Run& run) {
  ReportRun out;
  out.name = legibleName(name);
  out.samples = run.samples;
  out.period = run.period;
  out.settings = run.settings;
  out.figures = run.metrics;
  out.model = run.model;
  out.ms = stableMs(run.robustness);
  return out;
}

std::string reportSetText(const std::optional<regSettings_float>& settings) {
  if (!settings) return "set unknown";
  const RegulatorType* type = shownRegulatorType(settings->iRegul);
  std::string text = type ? type->name : "no type";
  for (const SettingsField& f : kSettingsFields) {
    // The type already opens the line, so its field is skipped.
    if (f.kind == FieldKind::Type || !imageCarries(f, settings->iRegul)) continue;
    text += "  ";
    if (f.kind == FieldKind::Filter) {
      // The number becomes an index into kFilterEntries, so its range is checked first.
      const int entry = static_cast<int>((*settings).*f.number);
      text += entry >= 0 && entry < kFilterChoices ? kFilterEntries[entry] : "filter ?";
      continue;
    }
    text += std::string(f.name) + " " + shortestFloat((*settings).*f.number);
    if (*f.unit != '\0') text += std::string(" ") + f.unit;
  }
  return text;
}

}  // namespace kestrion
