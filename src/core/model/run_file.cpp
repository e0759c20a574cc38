// Run files written and read back through nlohmann-json.
#include "model/run_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "model/board_records.h"
#include "model/metrics_json.h"
#include "model/metrics_text.h"

namespace kestrion {

namespace {

using Json = nlohmann::ordered_json;

// Ties a JSON key to its float field. One table drives both settingsJson and settingsOf, so the
// two cannot drift apart; iRegul is an integer and is handled apart.
struct SettingsKey {
  const char* name;
  float regSettings_float::*field;
};
// The reader demands every key listed here, so a new row makes files written without it fail with
// BadField.
const SettingsKey kSettingsKeys[] = {
    {"W", &regSettings_float::iW},         {"Tvz", &regSettings_float::iTvz},
    {"K", &regSettings_float::iK},         {"Ti", &regSettings_float::iTi},
    {"Td", &regSettings_float::iTd},       {"N", &regSettings_float::iN},
    {"Beta", &regSettings_float::iBeta},   {"Awindup", &regSettings_float::iAwindup},
    {"filter", &regSettings_float::iFltr}, {"Hyst", &regSettings_float::iHyst},
};

// JSON has no NaN nor infinity: such a value is written as null and read
// back as NaN, so that a damaged form survives as what it was.
Json number(double value) {
  return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// The shortest text that reads back as the same float; null for NaN.
std::string floatText(double value) {
  // Narrowed first, because to_chars picks its digits by the argument's type: 0.1 as a float
  // prints as 0.1, but widened back to double as 0.10000000149011612.
  const auto f = static_cast<float>(value);
  if (!std::isfinite(f)) return "null";
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, f).ptr);
}

Json settingsJson(const regSettings_float& s) {
  Json j;
  j["type"] = regulatorName(s.iRegul);  // for people; "regul" is read back
  j["regul"] = s.iRegul;
  for (const SettingsKey& key : kSettingsKeys) j[key.name] = number(s.*key.field);
  return j;
}

// Thrown inside the reader only, and turned into a code at its edge.
struct BadField {};

// Null comes back as NaN and is no error, so a caller that needs a usable number tests for it, as
// parseRunFile does for tvz.
double numberOf(const Json& j) {
  if (j.is_null()) return std::nan("");
  if (!j.is_number()) throw BadField{};
  return j.get<double>();
}

// A sample's volts as written: float precision.
double sampleValue(const Json& j) {
  // The file's 0.1 parses as the double 0.1; going through float restores the value that was
  // written.
  return static_cast<double>(static_cast<float>(numberOf(j)));
}

// For required keys. The reference points into the object and lives no longer than it does.
const Json& member(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end()) throw BadField{};
  return *it;
}

// For optional keys: absent and null both give an empty string, while another kind of value is an
// error.
std::string textOf(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_string()) throw BadField{};
  return it->get<std::string>();
}

std::optional<regSettings_float> settingsOf(const Json& j) {
  // Any other string falls through to the object test and is refused.
  if (j.is_string() && j.get<std::string>() == "unknown") return std::nullopt;
  if (!j.is_object()) throw BadField{};
  regSettings_float s{};
  const Json& regul = member(j, "regul");
  // The integer test comes first because get<int> would cut a fraction off. The range is tested
  // before the cast to int8_t, which would turn 257 into 1.
  if (!regul.is_number_integer() || regul.get<int>() < INT8_MIN || regul.get<int>() > INT8_MAX)
    throw BadField{};
  s.iRegul = static_cast<int8_t>(regul.get<int>());
  for (const SettingsKey& key : kSettingsKeys)
    s.*key.field = static_cast<float>(numberOf(member(j, key.name)));
  return s;
}

std::vector<StepSample> samplesOf(const Json& j) {
  if (!j.is_array()) throw BadField{};
  // Tested before anything is reserved or converted. The code itself is thrown, to tell this case
  // from BadField.
  if (j.size() > static_cast<std::size_t>(MEAS_BUFF_LEN)) throw RunFileError::TooManySamples;
  std::vector<StepSample> samples;
  samples.reserve(j.size());
  for (const Json& row : j) {
    if (!row.is_array() || row.size() != 4 || !row[0].is_number_unsigned()) throw BadField{};
    const unsigned id = row[0].get<unsigned>();
    // Numbers must rise strictly, so duplicates and reordered rows are refused, while gaps pass as
    // missing samples.
    if (id >= static_cast<unsigned>(MEAS_BUFF_LEN) ||
        (!samples.empty() && id <= samples.back().number))
      throw BadField{};
    samples.push_back(
        StepSample{id, sampleValue(row[1]), sampleValue(row[2]), sampleValue(row[3])});
  }
  return samples;
}

// The model may be absent or null, but one that is present must have all five members.
std::optional<RunModel> modelOf(const Json& object) {
  const auto it = object.find("model");
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_object()) throw BadField{};
  RunModel m;
  m.model.gain = numberOf(member(*it, "gain"));
  m.model.tau1 = numberOf(member(*it, "T1"));
  m.model.tau2 = numberOf(member(*it, "T2"));
  m.model.deadTime = numberOf(member(*it, "L"));
  m.fitErrorPercent = numberOf(member(*it, "fitErrorPercent"));
  return m;
}

// "kestrion-run N": the version N, or 0 when the text is no run format.
int formatVersion(const std::string& text) {
  const std::string prefix = std::string(kRunFileFormat) + " ";
  if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size()) return 0;
  int version = 0;
  for (std::size_t i = prefix.size(); i < text.size(); ++i) {
    // The bound is tested before the multiplication, so version never exceeds 10009 and cannot
    // overflow. A longer number gives 0, as does a stray character: "12a" is no version.
    if (text[i] < '0' || text[i] > '9' || version > 1000) return 0;
    version = version * 10 + (text[i] - '0');
  }
  return version;
}

}  // namespace

const char* runFileErrorText(RunFileError error) {
  switch (error) {
    case RunFileError::Ok:
      return "Read.";
    case RunFileError::CannotOpen:
      return "Cannot open the file.";
    case RunFileError::TooLarge:
      return "The file is larger than a run file can be.";
    case RunFileError::NotJson:
      return "Not a run file: it is not JSON.";
    case RunFileError::NotARun:
      return "Not a run file: it names no run format.";
    case RunFileError::NewerVersion:
      return "The run file is of a newer version than this program reads.";
    case RunFileError::BadField:
      return "The run file has a field of the wrong kind.";
    case RunFileError::TooManySamples:
      return "The run file has more samples than a measurement takes.";
  }
  return "Unknown error.";
}

std::vector<std::string> runNotes(const StepMetrics& figures) {
  std::vector<std::string> notes;
  if (!figures.missingIds.empty())
    notes.push_back("samples missing: " + idRanges(figures.missingIds));
  // An oscillating record is not also called unsettled, and without a defined step there is
  // nothing to settle to.
  if (figures.oscillation)
    notes.push_back("oscillating");
  else if (figures.stepDefined && !figures.settled)
    notes.push_back("not settled");
  return notes;
}

void completeRun(RunFile& run) {
  // The figures come first, as the notes are drawn from them. Notes already present are kept, so a
  // second call after the samples change renews the figures only.
  run.figures = analyseStep(run.samples, run.requested, run.period);
  if (run.notes.empty()) run.notes = runNotes(run.figures);
}

// Writes the figures and notes as they stand, so completeRun has to come before it for a fresh
// measurement. Text that is not valid UTF-8 gets replacement characters, where dump would
// otherwise throw.
std::string runFileText(const RunFile& run) {
  Json j;
  j["format"] = std::string(kRunFileFormat) + " " + std::to_string(kRunFileVersion);
  j["host"] = run.host;
  j["port"] = run.port;
  j["time"] = run.localTime;
  j["takenAtMs"] = run.takenAtMs;
  j["settings"] = run.settings ? settingsJson(*run.settings) : Json("unknown");
  j["tvz"] = run.period ? number(*run.period) : Json(nullptr);
  j["requested"] = run.requested;
  j["figures"] = metricsJson(run.figures);
  if (run.model) {
    const LagModel& m = run.model->model;
    // Each inner pair starts with a string, so the library builds an object from the list and not
    // an array.
    j["model"] = {{"gain", number(m.gain)},
                  {"T1", number(m.tau1)},
                  {"T2", number(m.tau2)},
                  {"L", number(m.deadTime)},
                  {"fitErrorPercent", number(run.model->fitErrorPercent)}};
  } else {
    j["model"] = nullptr;
  }
  j["notes"] = run.notes;
  // The samples last, one a line, in float precision: a file a person can
  // read and a diff can compare.
  std::string text = j.dump(1, ' ', false, Json::error_handler_t::replace);
  // Dropping the brace leaves the object open for one more member. The comma that follows is valid
  // because j already has members.
  text.pop_back();  // the closing brace
  text += ",\n \"samples\": [";
  for (std::size_t i = 0; i < run.samples.size(); ++i) {
    const StepSample& s = run.samples[i];
    // The separator goes before each row, so the last one has no trailing comma, which JSON
    // forbids.
    text += i == 0 ? "\n  [" : ",\n  [";
    text += std::to_string(s.number) + ", " + floatText(s.w) + ", " + floatText(s.y) + ", " +
            floatText(s.u) + "]";
  }
  text += run.samples.empty() ? "]\n}\n" : "\n ]\n}\n";
  return text;
}

RunFileError parseRunFile(const char* text, std::size_t size, RunFile& out) {
  if (size > kMaxRunFileBytes) return RunFileError::TooLarge;
  // The last argument turns parse exceptions off; broken text yields a discarded value instead.
  const Json j = Json::parse(text, text + size, nullptr, false);
  if (j.is_discarded()) return RunFileError::NotJson;
  if (!j.is_object()) return RunFileError::NotARun;
  const auto format = j.find("format");
  if (format == j.end() || !format->is_string()) return RunFileError::NotARun;
  const int version = formatVersion(format->get<std::string>());
  if (version == 0) return RunFileError::NotARun;
  // Decided before any field is read, so a newer layout is reported as such and not as a bad
  // field.
  if (version > kRunFileVersion) return RunFileError::NewerVersion;
  try {
    // Filled apart and moved to out only at the end, which leaves out untouched when a field
    // throws halfway.
    RunFile run;
    run.host = textOf(j, "host");
    run.port = textOf(j, "port");
    run.localTime = textOf(j, "time");
    const Json& taken = member(j, "takenAtMs");
    if (!taken.is_number_integer()) throw BadField{};
    run.takenAtMs = taken.get<std::int64_t>();
    run.settings = settingsOf(member(j, "settings"));
    const Json& tvz = member(j, "tvz");
    if (!tvz.is_null()) {
      const double t = numberOf(tvz);
      // Stricter than numberOf: zero, negative and non-finite periods are refused, and only null
      // means unknown.
      if (!(t > 0) || !std::isfinite(t)) throw BadField{};
      run.period = t;
    }
    run.samples = samplesOf(member(j, "samples"));
    const Json& requested = member(j, "requested");
    // The count may equal MEAS_BUFF_LEN, while sample numbers stop one below it.
    if (!requested.is_number_unsigned() || requested.get<unsigned>() > unsigned(MEAS_BUFF_LEN))
      throw BadField{};
    run.requested = requested.get<unsigned>();
    run.model = modelOf(j);
    const auto notes = j.find("notes");
    if (notes != j.end()) {
      if (!notes->is_array()) throw BadField{};
      for (const Json& note : *notes) {
        if (!note.is_string()) throw BadField{};
        run.notes.push_back(note.get<std::string>());
      }
    }
    // Called directly and not through completeRun, so notes that are empty in the file stay empty.
    run.figures = analyseStep(run.samples, run.requested, run.period);
    out = std::move(run);
    return RunFileError::Ok;
  } catch (const BadField&) {
    return RunFileError::BadField;
  } catch (RunFileError error) {
    return error;
  } catch (const nlohmann::json::exception&) {
    // Exceptions from the library's own conversions are reported like a BadField of the reader.
    return RunFileError::BadField;
  }
}

bool readWholeFile(const char* path, std::size_t limit, std::string& bytes, bool* tooLarge) {
  *tooLarge = false;
  // Binary mode keeps the bytes as stored, without newline translation.
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::string data;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    data.append(buffer, got);
    // Tested after each block, so at most one buffer beyond the limit is held in memory. A file of
    // exactly the limit passes.
    if (data.size() > limit) {
      *tooLarge = true;
      break;
    }
  }
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and must
  // be asked before fclose.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed || *tooLarge) return false;
  bytes = std::move(data);
  return true;
}

RunFileError readRunFile(const char* path, RunFile& out) {
  std::string bytes;
  bool tooLarge = false;
  // A failure while reading is also reported as CannotOpen.
  if (!readWholeFile(path, kMaxRunFileBytes, bytes, &tooLarge))
    return tooLarge ? RunFileError::TooLarge : RunFileError::CannotOpen;
  return parseRunFile(bytes.data(), bytes.size(), out);
}

}  // namespace kestrion
