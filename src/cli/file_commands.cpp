/*
 * Carries out the commands that work on recorded runs: analysing, identifying, plotting, listing,
 * drawing loop curves and suggesting a regulator set. The commands that take files read them
 * through readRunInput or plantOfRun, pass the samples to the model, search or drawing code, then
 * print text or a single JSON document to io.out and return an exit code. Reasons for refusing
 * something go to io.err. The run library, the file access and the streams come in as arguments,
 * and no state is kept here between calls. Analyze, identify and the listing skip a run they
 * cannot read and go on; plot, bode and suggest stop at the first, before any result is written.
 */
#include "cli/file_commands.h"

#include <algorithm>
#include <chrono>

#include "cli/cli_system.h"
#include "cli/exit_codes.h"
#include "cli/metrics_json.h"
#include "cli/model_json.h"
#include "cli/settings_text.h"
#include "kestrion_version.h"
#include "model/atomic_file.h"
#include "model/export_reader.h"
#include "model/figures.h"
#include "model/identification.h"
#include "model/loop_response.h"
#include "model/metrics_json.h"
#include "model/metrics_text.h"
#include "model/run_input.h"
#include "model/sampling_period.h"
#include "model/step_analysis.h"
#include "model/suggestion.h"
#include "plot/loop_plot.h"
#include "plot/report_page.h"
#include "plot/report_run.h"
#include "report/plot_image.h"
#include "report/report_plot.h"
#include "sim/board.h"
#include "tune/model_search.h"
#include "tune/plant_refit.h"

namespace kestrion::cli {

namespace {

// Writes to io.err and not to io.out, so a script that parses the JSON on io.out does not find
// messages mixed into it.
void complain(const FileIo& io, const std::string& text) {
  std::fprintf(io.err, "kestrion-cli: %s\n", text.c_str());
}

// Reads every run of the command; false, having said why and that nothing
// was written, at the first that cannot be read.
bool readRuns(const Command& command, ExportFiles& files, const FileIo& io,
              std::vector<RunInput>& runs) {
  for (const std::string& word : command.files) {
    RunInput in;
    RunInputProblem problem;
    if (!readRunInput(word, io.library, files, command.tvz, in, problem)) {
      complain(io, runInputErrorText(word, problem) + " Nothing was written.");
      // The runs read before the bad one stay in `runs`, so a caller must not use the vector after
      // false.
      return false;
    }
    runs.push_back(std::move(in));
  }
  return true;
}

// Meant to run before any input is read or drawn, so that a name that cannot be served costs no
// work. canRenderImage is asked only once the name has yielded a format, which keeps `format` from
// being read before it is set.
bool checkImageName(const std::string& path, const FileIo& io) {
  ImageFormat format;
  const PlotFileError refusal = !imageFormatForName(path.c_str(), &format)
                                    ? PlotFileError::UnknownFormat
                                : !canRenderImage(format) ? PlotFileError::NotHere
                                                          : PlotFileError::Ok;
  if (refusal == PlotFileError::Ok) return true;
  complain(io, path + ": " + plotFileErrorText(refusal));
  return false;
}

// Splits the failures by who can put them right: a file name with an unknown or unavailable format
// is a usage error, while a failed drawing or write counts as a failed export.
int plotFailure(const std::string& path, PlotFileError error, const FileIo& io) {
  complain(io, path + ": " + plotFileErrorText(error));
  return error == PlotFileError::UnknownFormat || error == PlotFileError::NotHere
             ? kExitUsage
             : kExitExportFailed;
}

// The title line's date and host: now, and this program.
ReportHeader reportHeaderNow() {
  const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  return ReportHeader{reportDateText(localTime(ms)),
                      std::string("kestrion-cli ") + KESTRION_VERSION};
}

// `text` right-aligned in `width` characters (UTF-8: "V·s" is three), and
// a blank before it when it is wider, so that it never runs into the
// column before.
std::string cell(const std::string& text, std::size_t width) {
  // Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 only continuation bytes
  // have. "V·s" is the four bytes 56 C2 B7 73; B7 & C0 is 80 and is left out, which gives three.
  const auto characters =
      static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }));
  // The comparison comes before the subtraction because the sizes are unsigned and would wrap.
  // Three characters in width 10 get 7 blanks; ten or more characters get one, so even a text that
  // fits exactly comes out one wider than its column.
  return std::string(width > characters ? width - characters : 1, ' ') + text;
}

// A figure with the width of its column, used for the heading as well as for the rows.
struct Column {
  Figure figure;
  std::size_t width;
};
// The order here is the printed order. Heading and rows both walk this table, so a column added or
// widened here stays aligned in both; the file name, the sample count and the note are placed
// around it by runAnalyze.
constexpr Column kAnalyzeColumns[] = {
    {Figure::Rise, 10},  {Figure::Overshoot, 12}, {Figure::Settling, 13},
    {Figure::Error, 10}, {Figure::Iae, 12},       {Figure::Itae, 14},
};

// Reads a single run and hands the reason back in `why` instead of printing it, so that the caller
// can add its own ending. `why` is left alone on success.
bool readRun(const std::string& word, RunLibrary* library, ExportFiles& files,
             double fallbackPeriod, RunInput& in, std::string& why) {
  RunInputProblem problem;
  if (readRunInput(word, library, files, fallbackPeriod, in, problem)) return true;
  why = runInputErrorText(word, problem);
  return false;
}

}  // namespace

// Gets the plant from the model stored with the run if there is one, and otherwise identifies it
// from the samples. True only says that the run could be read: the identification may still have
// failed, so the caller has to look at out.error as well. `fromFile` is set only when the run was
// read.
bool plantOfRun(const std::string& word, RunLibrary* library, ExportFiles& files,
                double fallbackPeriod, Identification& out, bool& fromFile, std::string& why) {
  RunInput in;
  if (!readRun(word, library, files, fallbackPeriod, in, why)) return false;
  fromFile = in.run.model.has_value();
  if (fromFile) {
    // Starts from a fresh Identification so that no error or warning from an earlier use of `out`
    // survives; the file supplies just the model and its fit error.
    out = Identification{};
    out.model = in.run.model->model;
    out.fitErrorPercent = in.run.model->fitErrorPercent;
  } else {
    // A period recorded with the run wins over the caller's fallback.
    out = identifyPlant(in.run.samples, in.run.period.value_or(fallbackPeriod));
  }
  return true;
}

// An unreadable file does not stop the others: it is reported, left out of the table, and
// remembered in the exit code, which is then kExitBadInput even if every other file was analysed.
int runAnalyze(const Command& command, ExportFiles& files, const FileIo& io) {
  int code = kExitOk;
  std::vector<RunInput> runs;
  for (const std::string& word : command.files) {
    RunInput in;
    RunInputProblem problem;
    if (!readRunInput(word, io.library, files, command.tvz, in, problem)) {
      complain(io, runInputErrorText(word, problem));
      code = kExitBadInput;
      continue;
    }
    runs.push_back(std::move(in));
  }
  if (io.json) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const RunInput& in : runs)
      rows.push_back({{"file", in.name},
                      {"period", in.run.period ? nlohmann::ordered_json(*in.run.period) : nullptr},
                      {"metrics", metricsJson(in.run.figures)}});
    // This outer period is what --tvz gave, null without it; the period in each row is the one its
    // run ended up with, and the two can differ.
    const nlohmann::ordered_json result = {
        {"period", command.tvz ? nlohmann::ordered_json(*command.tvz) : nullptr}, {"files", rows}};
    std::fprintf(io.out, "%s\n", dumpJson(result).c_str());
  } else if (!runs.empty()) {  // only above a row: unreadable files alone print no table
    // Times in seconds where the runs carry their period, else in samples;
    // a row in samples among rows in seconds says so in its note.
    const bool inSamples = std::all_of(
        runs.begin(), runs.end(), [](const RunInput& in) { return in.run.figures.timesInSamples; });
    // "file" and 20 blanks make 24 characters, the width the rows below pad the name to. The two
    // numbers have to change together.
    std::string head = "file";
    head.append(20, ' ');
    for (const Column& c : kAnalyzeColumns)
      head += cell(figureHead(c.figure, inSamples, true), c.width);
    std::fprintf(io.out, "%s%s  %s\n", head.c_str(), cell("samples", 10).c_str(), "note");
    for (const RunInput& in : runs) {
      const StepMetrics& m = in.run.figures;
      std::string row = in.name;
      // "Ht.txt" is 6 long and gets 18 blanks. A name of 24 or more gets a single blank and pushes
      // its row to the right; testing the length first keeps the unsigned subtraction from
      // wrapping.
      row.append(in.name.size() < 24 ? 24 - in.name.size() : 1, ' ');
      for (const Column& c : kAnalyzeColumns) row += cell(figureValue(m, c.figure), c.width);
      row += cell(std::to_string(m.received) + "/" + std::to_string(m.requested), 10);
      std::string note = judgementText(m);
      if (m.timesInSamples && !inSamples)
        note = "times in samples (give --tvz)" + (note.empty() ? "" : "; " + note);
      if (!note.empty()) row += "  " + note;
      std::fprintf(io.out, "%s\n", row.c_str());
    }
  }
  std::fflush(io.out);
  return code;
}

namespace {

// The set the suggestion starts from for a file: the run's own W and the
// period given; the rest the suggestion sets itself.
regSettings_float setOfRun(const std::vector<StepSample>& x, double period) {
  // `x` must not be empty, because W is taken from its last sample. runIdentify calls this only
  // after the plant was identified from the same samples. The fields not assigned here are zero.
  regSettings_float s = {};
  s.iRegul = REGUL_PSD;
  s.iW = static_cast<float>(x.back().w);
  s.iTvz = static_cast<float>(period);
  return s;
}

// A failed suggestion is an object with the single key "error", and a successful one has no such
// key, so a reader can tell them apart by it. The ITAE is given for both PSD and BPSD, whichever
// of them was chosen.
nlohmann::ordered_json suggestionJson(const Suggestion& s) {
  if (s.error != SuggestError::None) return {{"error", suggestErrorText(s.error)}};
  return {{"closedLoopTime", s.closedLoopTime},
          {"effectiveDelay", s.effectiveDelay},
          {"limited", s.limited},
          {"set", settingsJson(asTheImageCarries(s.asSent))},
          {"predicted", metricsJson(s.predicted().metrics)},
          {"itae",
           {{"PSD", numberOrNull(s.asPsd.metrics.itae)},
            {"BPSD", numberOrNull(s.asBpsd.metrics.itae)}}}};
}

std::string suggestionLines(const Suggestion& s) {
  if (s.error != SuggestError::None)
    return std::string("No suggestion: ") + suggestErrorText(s.error) + "\n";
  const bool bpsd = s.asSent.iRegul == REGUL_BPSD;
  // The structure that was not chosen: for a BPSD suggestion the PSD figures, and the other way
  // round. Its ITAE is printed beside the prediction for comparison.
  const StepMetrics& other = (bpsd ? s.asPsd : s.asBpsd).metrics;
  return "Suggestion (SIMC, tc " + fixedText(s.closedLoopTime, 3) + " s, effective delay " +
         fixedText(s.effectiveDelay, 3) + " s" +
         (s.limited ? ", limited to the board's range" : "") + "): predicted " +
         metricsSummary(s.predicted().metrics) + "; as " + (bpsd ? "PSD" : "BPSD") + " ITAE " +
         figureText(other, Figure::Itae) + "\n" + formatSettingsText(asTheImageCarries(s.asSent));
}

// "Recorded set: Ms 1.52, Mt 1.08, GM 9.8 dB, PM 54°, DM 0.051 s, crossover
// 4.12 rad/s"; nothing when the file does not say the set.
std::string recordedSetLine(const std::optional<regSettings_float>& set,
                            const std::optional<Robustness>& r) {
  // The set has to be tested first: the robustness is empty both when no set was recorded and when
  // the recorded regulator has no linear loop, and only the second case gets a sentence, which
  // reads the regulator from `set`.
  if (!set) return "";
  if (!r)
    return std::string("Recorded set: ") + regulatorName(set->iRegul) +
           " has no linear loop to measure.\n";
  return "Recorded set: " + robustnessText(*r) + ", crossover " +
         (r->crossover ? fixedText(r->crossover, 2) + " rad/s" : std::string("none")) + "\n";
}

}  // namespace

// Treats each file on its own, from identification through to a suggestion. A file that cannot be
// read leaves only a message, while one that was read but not identified also gets a JSON row with
// the reason in "error".
int runIdentify(const Command& command, ExportFiles& files, const FileIo& io) {
  int code = kExitOk;
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const std::string& path : command.files) {
    RunInput in;
    RunInputProblem problem;
    if (!readRunInput(path, io.library, files, command.tvz, in, problem)) {
      complain(io, runInputErrorText(path, problem));
      code = kExitBadInput;
      continue;
    }
    const std::vector<StepSample>& x = in.run.samples;
    // Zero stands for a period that neither the run nor the command gave. The NoPeriod error gets
    // its own wording below because the user can cure it with --tvz.
    const double period = in.run.period.value_or(0);
    const Identification id = identifyPlant(x, period);
    nlohmann::ordered_json row = {{"file", in.name}};
    if (id.error != IdentifyError::None) {
      const std::string why = id.error == IdentifyError::NoPeriod
                                  ? "The sampling period is not known: give --tvz."
                                  : identifyErrorText(id.error);
      complain(io, in.name + ": " + why);
      // An unreadable file outranks a failed identification whatever the order. If the unreadable
      // one came first, this test keeps its kExitBadInput; if it comes later, the assignment above
      // replaces kExitTuneFailed.
      if (code == kExitOk) code = kExitTuneFailed;
      row["error"] = why;
      rows.push_back(row);
      continue;
    }
    // The step is designed for the W the run ended at and for as many samples as the run holds.
    const Suggestion s = suggestPsd(id.model, setOfRun(x, period), command.closedLoopTime,
                                    static_cast<unsigned>(x.size()));
    // How robust the loop it was recorded under is, on the model just
    // identified: only a run file says which set that was.
    const std::optional<Robustness> recorded =
        in.run.settings ? loopRobustness(id.model, *in.run.settings) : std::nullopt;
    if (io.json) {
      // An explicit null, so that each row has the key "error" and a reader needs to test only
      // that one.
      row["error"] = nullptr;
      row["model"] = modelJson(id.model);
      row["fitError"] = id.fitErrorPercent;
      row["warnings"] = warningsJson(id.warnings);
      row["robustness"] = robustnessJson(recorded);
      row["suggestion"] = suggestionJson(s);
      rows.push_back(row);
      continue;
    }
    // Text goes out file by file, whereas the JSON rows are gathered and printed as one document
    // after the loop.
    std::fprintf(io.out, "%s\n%s%s%s", in.name.c_str(), identificationText(id).c_str(),
                 recordedSetLine(in.run.settings, recorded).c_str(), suggestionLines(s).c_str());
  }
  if (io.json) {
    const nlohmann::ordered_json result = {
        {"period", command.tvz ? nlohmann::ordered_json(*command.tvz) : nullptr}, {"files", rows}};
    std::fprintf(io.out, "%s\n", dumpJson(result).c_str());
  }
  std::fflush(io.out);
  return code;
}

// Serves both plot and report, which differ here only in the closing message. The image name is
// checked first and every run is read before writeReport is called, so a bad name or one
// unreadable run leaves the output file untouched.
int runPlot(const Command& command, ExportFiles& files, const FileIo& io) {
  if (!checkImageName(command.outFile, io)) return kExitUsage;
  std::vector<RunInput> inputs;
  if (!readRuns(command, files, io, inputs)) return kExitBadInput;
  std::vector<ReportRun> runs;
  for (const RunInput& in : inputs) runs.push_back(reportRunOf(in.name, in.run));
  const int perPage = static_cast<int>(command.perPage);
  const PlotFileError error =
      writeReport(runs, reportHeaderNow(), perPage, command.outFile.c_str(), files);
  if (error != PlotFileError::Ok) return plotFailure(command.outFile, error, io);
  const bool report = command.kind == CommandKind::Report;
  ImageFormat format;
  // The result needs no test: checkImageName accepted this same name at the start, so `format` is
  // set.
  imageFormatForName(command.outFile.c_str(), &format);
  // Counted from the same runs and the same perPage that writeReport was given, so that the number
  // told to the user fits the file. Whether the file is a PDF matters because --per-page applies
  // to PDF pages.
  const std::size_t pages = reportPages(runs, perPage, format == ImageFormat::Pdf).size();
  // Equals the number of runs drawn, since readRuns has already turned back a command with any
  // unreadable file.
  const std::size_t n = command.files.size();
  if (io.json)
    std::fprintf(io.out, "%s\n",
                 dumpJson({{report ? "report" : "plot", command.outFile},
                           {"files", command.files},
                           {"pages", pages}})
                     .c_str());
  else if (report)
    std::fprintf(io.out, "%zu run%s reported in %s (%zu page%s)\n", n, n == 1 ? "" : "s",
                 command.outFile.c_str(), pages, pages == 1 ? "" : "s");
  else
    std::fprintf(io.out, "%zu file%s plotted to %s\n", n, n == 1 ? "" : "s",
                 command.outFile.c_str());
  std::fflush(io.out);
  return kExitOk;
}

// Lists the run library. A run file that cannot be read is reported on io.err and left out, and
// the exit code stays kExitOk.
int runRuns(const FileIo& io) {
  std::vector<std::string> names;
  // Without a library the list stays empty, and the loop below, which uses io.library unchecked,
  // is then never entered.
  if (io.library != nullptr) names = io.library->newest(kRunLibraryCapacity);
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  if (!io.json && !names.empty())
    std::fprintf(io.out, "%-25s %-8s %-7s%s%s%s%s%s%s\n", "time", "port", "type",
                 cell("K", 8).c_str(), cell("Ti", 8).c_str(), cell("Td", 8).c_str(),
                 cell("rise", 10).c_str(), cell("overshoot %", 12).c_str(),
                 cell("ITAE", 10).c_str());
  for (const std::string& name : names) {
    RunFile run;
    const RunFileError read = io.library->load(name, run);
    if (read != RunFileError::Ok) {
      complain(io, name + ": " + runFileErrorText(read));
      continue;
    }
    const char* type = run.settings ? regulName(run.settings->iRegul) : nullptr;
    // Three cases: "unknown" when the run does not say its settings, "none" when it does but the
    // regulator has no name, and otherwise the name. The null from regulName must not reach
    // std::string.
    const std::string typeText = run.settings ? (type ? type : "none") : "unknown";
    // Takes a pointer to member so that K, Ti and Td share the same handling of a run without
    // settings.
    const auto setting = [&](float regSettings_float::*field) {
      return run.settings ? shortestFloat(*run.settings.*field) : std::string(TXT_UNKNOWN);
    };
    const StepMetrics& m = run.figures;
    if (io.json) {
      rows.push_back({{"file", name},
                      {"time", run.localTime},
                      {"port", run.port},
                      {"settings", run.settings ? settingsJson(*run.settings)
                                                : nlohmann::ordered_json("unknown")},
                      {"metrics", metricsJson(m)},
                      {"notes", run.notes}});
      continue;
    }
    // The unit is added only when there is a rise time, so a missing one is not followed by a
    // stray " s". Rows in samples and in seconds can stand in one list, hence a unit in each row.
    const std::string unit = m.timesInSamples ? " smp" : " s";
    std::fprintf(io.out, "%-25s %-8s %-7s%s%s%s%s%s%s\n", run.localTime.c_str(), run.port.c_str(),
                 typeText.c_str(), cell(setting(&regSettings_float::iK), 8).c_str(),
                 cell(setting(&regSettings_float::iTi), 8).c_str(),
                 cell(setting(&regSettings_float::iTd), 8).c_str(),
                 cell(fixedText(m.riseTime, 3) + (m.riseTime ? unit : ""), 10).c_str(),
                 cell(fixedText(m.overshootPercent, 2), 12).c_str(),
                 cell(fixedText(m.itae, 4), 10).c_str());
  }
  // JSON prints a document even for an empty library, with an empty "runs" array; the sentence
  // about no runs belongs to the text form alone.
  if (io.json)
    std::fprintf(
        io.out, "%s\n",
        dumpJson({{"library", io.library ? io.library->pathOf("") : ""}, {"runs", rows}}).c_str());
  else if (names.empty())
    std::fprintf(io.out, "no runs in %s\n",
                 io.library ? io.library->pathOf("").c_str() : "the run library");
  std::fflush(io.out);
  return kExitOk;
}

// Takes the defaults from the simulated board and converts them to floats, instead of listing the
// values a second time here where they could drift apart.
regSettings_float boardPowerOnSet() {
  const regSettings_frac frac = sim::Board::defaultSettings();
  regSettings_float set{};
  Settings_frac2float2(&set, &frac);
  return set;
}

// Draws the loop of one set on the plant of each file, one curve a file, with the same relay
// points attached to each. The first file that yields no plant ends the command before anything is
// drawn.
int runBode(const Command& command, const regSettings_float& base,
            const std::vector<FrequencyPoint>& relayPoints, ExportFiles& files, const FileIo& io) {
  if (!checkImageName(command.outFile, io)) return kExitUsage;
  // `base` supplies the fields that the command line did not name.
  const regSettings_float set = mergeSettings(base, command.settings, command.named);
  // Follows from the merged set, so naming a field that changes the period takes effect here. It
  // serves only as the fallback for a file that carries no period of its own.
  const double period = boardSamplingPeriod(set);
  std::vector<LoopCurve> curves;
  nlohmann::ordered_json models = nlohmann::ordered_json::array();
  std::string sources;
  for (const std::string& path : command.files) {
    Identification id;
    bool fromFile = false;
    std::string why;
    if (!plantOfRun(path, io.library, files, period, id, fromFile, why)) {
      complain(io, why + " Nothing was written.");
      return kExitBadInput;
    }
    // Needed besides the test above, since plantOfRun returns true for a run that was read but not
    // identified. The two cases also have different exit codes.
    if (id.error != IdentifyError::None) {
      complain(io, path + ": " + identifyErrorText(id.error) + " Nothing was written.");
      return kExitTuneFailed;
    }
    curves.push_back({path, id.model, set, relayPoints, {}});
    const char* source = fromFile ? "model from the run file" : "identified";
    // Collected and not printed at once, so that a later file that fails, or a failed write,
    // leaves nothing on io.out.
    sources += path + ": " + source + ": " + modelText(id.model, id.fitErrorPercent) + "\n";
    const std::optional<Robustness> r = loopRobustness(id.model, set);
    models.push_back({{"file", path},
                      {"source", fromFile ? "run file" : "identified"},
                      {"model",
                       {{"K", id.model.gain},
                        {"T1", id.model.tau1},
                        {"T2", id.model.tau2},
                        {"L", id.model.deadTime}}},
                      {"robustness", robustnessJson(r)}});
  }
  ImageFormat format;
  imageFormatForName(command.outFile.c_str(), &format);
  const LoopView view = command.nyquist ? LoopView::Nyquist : LoopView::Bode;
  // The whole image is built in memory before the output file is touched. Empty bytes mean that
  // the drawing failed, and an existing file of that name is then left as it was.
  const std::string bytes = renderImage(format, kLoopPage, 2.0, [&](Canvas& canvas) {
    drawLoopPlot(canvas, kLoopPage, curves, view);
  });
  if (bytes.empty()) return plotFailure(command.outFile, PlotFileError::DrawFailed, io);
  if (!writeFileAtomically(command.outFile.c_str(), bytes.data(), bytes.size(), files))
    return plotFailure(command.outFile, PlotFileError::WriteFailed, io);
  if (io.json)
    std::fprintf(io.out, "%s\n",
                 dumpJson({{"bode", command.outFile},
                           {"set", settingsJson(asTheImageCarries(set))},
                           {"files", models}})
                     .c_str());
  else
    std::fprintf(io.out, "%s%zu model%s drawn to %s\n", sources.c_str(), curves.size(),
                 curves.size() == 1 ? "" : "s", command.outFile.c_str());
  std::fflush(io.out);
  return kExitOk;
}

// `run` is taken by value because completeRun changes it, and the caller's run stays as measured.
// The report holds this one run on one page.
int plotMeasurement(const std::string& outPath, const std::string& name, RunFile run,
                    ExportFiles& files, const FileIo& io) {
  if (!checkImageName(outPath, io)) return kExitUsage;
  completeRun(run);
  const PlotFileError error =
      writeReport({reportRunOf(name, run)}, reportHeaderNow(), 1, outPath.c_str(), files);
  return error == PlotFileError::Ok ? kExitOk : plotFailure(outPath, error, io);
}

// Finds one set for one plant, using all the files together. The command must carry a period and
// at least one file, since both are used here without a test. The path is: identify from the first
// file, fit again to all of them, then search on the resulting model.
int runSuggest(const Command& command, ExportFiles& files, const FileIo& io) {
  const double period = *command.tvz;  // the parser asks for it
  std::vector<std::vector<StepSample>> runs;
  for (const std::string& path : command.files) {
    RunInput in;
    RunInputProblem problem;
    if (!readRunInput(path, io.library, files, period, in, problem)) {
      complain(io, runInputErrorText(path, problem));
      // Ends the command, unlike in analyze and identify, because the model is to rest on every
      // file given.
      return kExitBadInput;
    }
    runs.push_back(std::move(in.run.samples));
  }
  // Only the first file is used here, so the order of the files on the command line can affect the
  // result.
  const Identification found = identifyPlant(runs.front(), period);
  if (found.error != IdentifyError::None) {
    complain(io, "suggest: " + command.files.front() + ": " + identifyErrorText(found.error));
    return kExitTuneFailed;
  }
  // With a single file there is nothing further to fit. With more, the refit starts from the plant
  // found in the first.
  const LagModel model = runs.size() > 1 ? refitPlant(found.model, runs, period) : found.model;
  regSettings_float current = {};
  current.iRegul = REGUL_PSD;
  // The prediction is made for the W at the end of the first run. That run has samples at this
  // point, as a plant was just identified from it.
  current.iW = static_cast<float>(runs.front().back().w);
  current.iTvz = static_cast<float>(period);
  SearchLimits limits;
  limits.maxOvershootPercent = command.maxOvershootPercent;
  limits.maxMs = command.maxMs;
  limits.objective = command.iaeObjective ? TuneObjective::Iae : TuneObjective::Itae;
  const Candidate best = searchOnModel(model, current, limits);
  // Exits with the same code as a failed identification; only the message tells the two apart.
  if (!best.found) {
    complain(io,
             "suggest: no set meets the limits on this plant: allow more overshoot or a larger Ms");
    return kExitTuneFailed;
  }
  const StepMetrics& m = best.predicted;
  if (io.json) {
    // With several files, "model" is the refitted one, while "fitError" and "warnings" still
    // belong to the identification from the first file.
    const nlohmann::ordered_json result = {{"files", command.files},
                                           {"period", period},
                                           {"model", modelJson(model)},
                                           {"fitError", found.fitErrorPercent},
                                           {"warnings", warningsJson(found.warnings)},
                                           {"set", settingsJson(best.set)},
                                           {"predicted", metricsJson(m)},
                                           {"robustness", robustnessJson(best.robustness)}};
    std::fprintf(io.out, "%s\n", dumpJson(result).c_str());
  } else {
    std::string text = identificationText(found);
    // The identification printed above covers the first file alone, so the constants the search
    // really used are added when they come from a refit.
    if (runs.size() > 1)
      text += "Fitted again to every file: K " + fixedText(model.gain, 3) + ", T1 " +
              fixedText(model.tau1, 3) + " s, T2 " + fixedText(model.tau2, 3) + " s, L " +
              fixedText(model.deadTime, 3) + " s\n";
    text += "Predicted at W " + shortestFloat(current.iW) + " V: " + metricsSummary(m) +
            "\nRobustness: " + robustnessText(best.robustness) +
            "\nThe set, as the board takes it:\n" + formatSettingsText(best.set);
    std::fputs(text.c_str(), io.out);
  }
  std::fflush(io.out);
  return kExitOk;
}

}  // namespace kestrion::cli
