/*
 * Carries out the commands that work from export files and a plant model without a board: figures
 * of a step, identification, a suggested set, and plots of runs or of the control loop. Records
 * read from a file become step samples, which are then measured or fitted to a model; suggestions,
 * the search and the loop curves build on that model. Results go to io.out, as text or as one JSON
 * document, complaints to io.err, and the outcome is returned as an exit code. Analyze and
 * identify go on past a file that fails and remember it in the code, while suggest, plot and bode
 * end there without a result.
 */
#include "cli/file_commands.h"

#include <algorithm>

#include "cli/exit_codes.h"
#include "cli/metrics_json.h"
#include "cli/model_json.h"
#include "cli/settings_text.h"
#include "model/atomic_file.h"
#include "model/export_reader.h"
#include "model/figures.h"
#include "model/identification.h"
#include "model/metrics_text.h"
#include "model/sampling_period.h"
#include "model/step_analysis.h"
#include "model/suggestion.h"
#include "plot/loop_plot.h"
#include "report/plot_image.h"
#include "report/report_plot.h"
#include "sim/board.h"
#include "tune/model_search.h"
#include "tune/plant_refit.h"

namespace kestrion::cli {

namespace {

// The text is passed as an argument and not as the format, so a percent sign in a path is printed
// as it stands.
void complain(const FileIo& io, const std::string& text) {
  std::fprintf(io.err, "kestrion-cli: %s\n", text.c_str());
}

// A line of 0 means that no line is to blame, and the path then stands alone: "a.txt:12: reason"
// against "a.txt: reason".
std::string inputProblem(const std::string& path, ExportReadError error, int line) {
  return path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
         exportReadErrorText(error);
}

// An export file holds no count requested: the ids up to its highest one
// stand for it, so that a gap inside shows as missing.
unsigned requestedOf(const std::vector<floatMeasData>& samples) {
  unsigned highest = 0;
  // Negative ids count as 0. With 0.0f as the first argument, std::max gives 0 for a NaN too, so
  // the cast to unsigned never meets either.
  for (const floatMeasData& s : samples)
    highest = std::max(highest, static_cast<unsigned>(std::max(0.0f, s.iTime)));
  // Ids count from 0, hence the + 1: ids 0, 1, 2 and 5 are four samples with a highest id of 5, so
  // 6 were requested and two are missing. Repeated ids can make the sample count the larger of the
  // two. The result is held to 256, and an empty file gives 1.
  return std::min<unsigned>(256, std::max<unsigned>(samples.size(), highest + 1));
}

// Refuses an image name before time is spent on reading or drawing. canRenderImage is asked only
// after imageFormatForName has succeeded, because `format` has no value before that; keep the two
// tests in this order.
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

// A format that is unknown or not available here comes from the argument given, so it counts as
// wrong usage; any other error counts as a failed export. runPlot handles BadInput before it calls
// this, as it has an exit code of its own.
int plotFailure(const std::string& path, PlotFileError error, const FileIo& io) {
  complain(io, path + ": " + plotFileErrorText(error));
  return error == PlotFileError::UnknownFormat || error == PlotFileError::NotHere
             ? kExitUsage
             : kExitExportFailed;
}

std::string settingsTitle(const regSettings_float& s) {
  // regulName may give null, and a std::string must not be built from a null pointer, so the title
  // then says "no type".
  const char* type = regulName(s.iRegul);
  return std::string(type ? type : "no type") + "  K " + shortestFloat(s.iK) + "  Ti " +
         shortestFloat(s.iTi) + "  Td " + shortestFloat(s.iTd) + "  N " + shortestFloat(s.iN) +
         "  Beta " + shortestFloat(s.iBeta) + "  W " + shortestFloat(s.iW) + " V  Tvz " +
         shortestFloat(s.iTvz) + " s";
}

// `text` right-aligned in `width` characters (UTF-8: "V·s" is three), and
// a blank before it when it is wider, so that it never runs into the
// column before.
std::string cell(const std::string& text, std::size_t width) {
  const auto characters =
      static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. "V·s" is four
        // bytes, the dot taking two, and so counts as three.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }));
  // Text that fills the width exactly gets the blank as well: ten characters in a column of 10
  // take 11. The subtraction is made only when `width` is the larger, since the unsigned
  // difference would otherwise wrap.
  return std::string(width > characters ? width - characters : 1, ' ') + text;
}

struct Column {
  Figure figure;
  std::size_t width;
};
// The head and the rows of the analyze table both walk this array, so its order is the order of
// the columns, and each width applies to the title and the values alike.
constexpr Column kAnalyzeColumns[] = {
    {Figure::Rise, 10},  {Figure::Overshoot, 12}, {Figure::Settling, 13},
    {Figure::Error, 10}, {Figure::Iae, 12},       {Figure::Itae, 14},
};

}  // namespace

// False means only that the file could not be read, with the reason in `why`. A plant that could
// not be identified still returns true and is reported in out.error, so a caller has to test both,
// as runBode does.
bool identifyExportFile(const std::string& path, double periodSeconds, Identification& out,
                        std::string& why) {
  std::vector<floatMeasData> samples;
  int line = 0;
  const ExportReadError read = readExportFile(path.c_str(), samples, &line);
  if (read != ExportReadError::Ok) {
    why = inputProblem(path, read, line);
    return false;
  }
  out = identifyPlant(stepSamplesOf(samples.data(), static_cast<unsigned>(samples.size())),
                      periodSeconds);
  return true;
}

int runAnalyze(const Command& command, const FileIo& io) {
  int code = kExitOk;
  // Started as an array and not as null, so that "files" is an empty list in the JSON when no file
  // could be read.
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  // Times in seconds with --tvz, else in samples.
  const bool inSamples = !command.tvz;
  bool headerShown = false;  // only above a row: unreadable files alone print no table
  for (const std::string& path : command.files) {
    std::vector<floatMeasData> samples;
    int line = 0;
    const ExportReadError read = readExportFile(path.c_str(), samples, &line);
    if (read != ExportReadError::Ok) {
      complain(io, inputProblem(path, read, line));
      // The remaining files are still analyzed, and nothing later resets the code, so one
      // unreadable file is enough to make the whole run return kExitBadInput. With --json such a
      // file has no row; it appears only in the complaint.
      code = kExitBadInput;
      continue;
    }
    const StepMetrics m =
        analyseStep(stepSamplesOf(samples.data(), static_cast<unsigned>(samples.size())),
                    requestedOf(samples), command.tvz);
    if (io.json) {
      rows.push_back({{"file", path}, {"metrics", metricsJson(m)}});
      continue;
    }
    if (!headerShown) {
      std::string head = "file";
      // "file" and 20 blanks make 24 characters, the width the rows below give to the path.
      head.append(20, ' ');
      for (const Column& c : kAnalyzeColumns)
        head += cell(figureHead(c.figure, inSamples, true), c.width);
      std::fprintf(io.out, "%s%s  %s\n", head.c_str(), cell("samples", 10).c_str(), "note");
    }
    headerShown = true;
    std::string row = path;
    // A path of 10 characters is followed by 14 blanks. One of 24 or more gets a single blank,
    // which shifts its row to the right but keeps the path apart from the figures.
    row.append(path.size() < 24 ? 24 - path.size() : 1, ' ');
    for (const Column& c : kAnalyzeColumns) row += cell(figureValue(m, c.figure), c.width);
    row += cell(std::to_string(m.received) + "/" + std::to_string(m.requested), 10);
    const std::string note = judgementText(m);
    if (!note.empty()) row += "  " + note;
    std::fprintf(io.out, "%s\n", row.c_str());
  }
  if (io.json) {
    // A null period tells the reader of the JSON that the times in the rows are in samples and not
    // in seconds.
    const nlohmann::ordered_json result = {
        {"period", command.tvz ? nlohmann::ordered_json(*command.tvz) : nullptr}, {"files", rows}};
    std::fprintf(io.out, "%s\n", dumpJson(result).c_str());
  }
  std::fflush(io.out);
  return code;
}

namespace {

// The set the suggestion starts from for a file: the run's own W and the
// period given; the rest the suggestion sets itself.
regSettings_float setOfRun(const std::vector<StepSample>& x, double period) {
  regSettings_float s = {};
  s.iRegul = REGUL_PSD;
  // W is taken from the last sample, so `x` must not be empty. runIdentify calls this only after
  // identifyPlant has reported no error.
  s.iW = static_cast<float>(x.back().w);
  s.iTvz = static_cast<float>(period);
  return s;
}

nlohmann::ordered_json suggestionJson(const Suggestion& s) {
  // A failure gives an object with "error" as its only key, and a suggestion has no such key, so a
  // reader can tell the two by its presence.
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
  // The set sent is either PSD or BPSD; `other` is the prediction for the type not chosen, whose
  // ITAE is printed for comparison.
  const StepMetrics& other = (bpsd ? s.asPsd : s.asBpsd).metrics;
  return "Suggestion (SIMC, tc " + fixedText(s.closedLoopTime, 3) + " s, effective delay " +
         fixedText(s.effectiveDelay, 3) + " s" +
         (s.limited ? ", limited to the board's range" : "") + "): predicted " +
         metricsSummary(s.predicted().metrics) + "; as " + (bpsd ? "PSD" : "BPSD") + " ITAE " +
         figureText(other, Figure::Itae) + "\n" + formatSettingsText(asTheImageCarries(s.asSent));
}

}  // namespace

int runIdentify(const Command& command, const FileIo& io) {
  int code = kExitOk;
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const std::string& path : command.files) {
    std::vector<floatMeasData> records;
    int line = 0;
    const ExportReadError read = readExportFile(path.c_str(), records, &line);
    if (read != ExportReadError::Ok) {
      complain(io, inputProblem(path, read, line));
      code = kExitBadInput;
      continue;
    }
    const std::vector<StepSample> x =
        stepSamplesOf(records.data(), static_cast<unsigned>(records.size()));
    // Without --tvz the period is passed as 0. If the answer is NoPeriod, the message below names
    // the option to give instead of the general text.
    const double period = command.tvz.value_or(0);
    const Identification id = identifyPlant(x, period);
    nlohmann::ordered_json row = {{"file", path}};
    if (id.error != IdentifyError::None) {
      const std::string why = id.error == IdentifyError::NoPeriod
                                  ? "The sampling period is not known: give --tvz."
                                  : identifyErrorText(id.error);
      complain(io, path + ": " + why);
      // An earlier kExitBadInput is kept here, while an unreadable file above overwrites
      // kExitTuneFailed. Bad input therefore decides the exit code whatever the order of the
      // files.
      if (code == kExitOk) code = kExitTuneFailed;
      row["error"] = why;
      rows.push_back(row);
      continue;
    }
    const Suggestion s = suggestPsd(id.model, setOfRun(x, period), command.closedLoopTime,
                                    static_cast<unsigned>(x.size()));
    if (io.json) {
      // A file that was read has "error" in its row in either case: the reason when identification
      // failed, null when it succeeded.
      row["error"] = nullptr;
      row["model"] = modelJson(id.model);
      row["fitError"] = id.fitErrorPercent;
      row["warnings"] = warningsJson(id.warnings);
      row["suggestion"] = suggestionJson(s);
      rows.push_back(row);
      continue;
    }
    std::fprintf(io.out, "%s\n%s%s", path.c_str(), identificationText(id).c_str(),
                 suggestionLines(s).c_str());
  }
  if (io.json) {
    const nlohmann::ordered_json result = {
        {"period", command.tvz ? nlohmann::ordered_json(*command.tvz) : nullptr}, {"files", rows}};
    std::fprintf(io.out, "%s\n", dumpJson(result).c_str());
  }
  std::fflush(io.out);
  return code;
}

int runPlot(const Command& command, ExportFiles& files, const FileIo& io) {
  if (!checkImageName(command.outFile, io)) return kExitUsage;
  ReportOptions options;
  options.samplePeriodSeconds = command.tvz.value_or(0);
  InputProblem problem;
  const PlotFileError error =
      plotExportFiles(command.files, options, command.outFile.c_str(), files, &problem);
  // Handled apart from the other errors because the complaint has to name the input file and line
  // held in `problem`, where plotFailure would name the output file.
  if (error == PlotFileError::BadInput) {
    complain(io, inputProblem(problem.path, problem.error, problem.line) + " Nothing was written.");
    return kExitBadInput;
  }
  if (error != PlotFileError::Ok) return plotFailure(command.outFile, error, io);
  if (io.json)
    std::fprintf(io.out, "%s\n",
                 dumpJson({{"plot", command.outFile}, {"files", command.files}}).c_str());
  else
    std::fprintf(io.out, "%zu file%s plotted to %s\n", command.files.size(),
                 command.files.size() == 1 ? "" : "s", command.outFile.c_str());
  std::fflush(io.out);
  return kExitOk;
}

// The defaults come from the simulated board, so a base set is at hand with no port open. They are
// held in the board's frac form and converted to floats; the destination is the first argument.
regSettings_float boardPowerOnSet() {
  const regSettings_frac frac = sim::Board::defaultSettings();
  regSettings_float set{};
  Settings_frac2float2(&set, &frac);
  return set;
}

int runBode(const Command& command, const regSettings_float& base,
            const std::vector<FrequencyPoint>& relayPoints, ExportFiles& files, const FileIo& io) {
  if (!checkImageName(command.outFile, io)) return kExitUsage;
  // A field typed as 0 and one left out look the same in command.settings, so command.named goes
  // along to tell them apart.
  const regSettings_float set = mergeSettings(base, command.settings, command.named);
  // Taken from the merged set, so the merge has to come first. The same period is used to identify
  // every file.
  const double period = boardSamplingPeriod(set);
  std::vector<LoopCurve> curves;
  nlohmann::ordered_json models = nlohmann::ordered_json::array();
  for (const std::string& path : command.files) {
    Identification id;
    std::string why;
    // Any file that fails ends the command here, before drawing starts, so an image never shows
    // only some of the files asked for.
    if (!identifyExportFile(path, period, id, why)) {
      complain(io, why + " Nothing was written.");
      return kExitBadInput;
    }
    if (id.error != IdentifyError::None) {
      complain(io, path + ": " + identifyErrorText(id.error) + " Nothing was written.");
      return kExitTuneFailed;
    }
    // Each file adds a model of its own, but the set and the relay points are the same for all
    // curves, so the curves differ only by plant.
    curves.push_back({path, id.model, set, relayPoints});
    const std::optional<Robustness> r = loopRobustness(id.model, set);
    models.push_back({{"file", path},
                      {"model",
                       {{"K", id.model.gain},
                        {"T1", id.model.tau1},
                        {"T2", id.model.tau2},
                        {"L", id.model.deadTime}}},
                      {"robustness", robustnessJson(r)}});
  }
  ImageFormat format;
  // The result needs no test: checkImageName has already accepted this same name, so `format` is
  // set.
  imageFormatForName(command.outFile.c_str(), &format);
  const LoopView view = command.nyquist ? LoopView::Nyquist : LoopView::Bode;
  const std::string bytes = renderImage(format, kLoopPage, 2.0, [&](Canvas& canvas) {
    drawLoopPlot(canvas, kLoopPage, curves, view);
  });
  // The image is built in memory, and empty bytes mean that drawing failed. Returning at this
  // point leaves a file already at that path untouched.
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
    std::fprintf(io.out, "%zu model%s drawn to %s\n", curves.size(), curves.size() == 1 ? "" : "s",
                 command.outFile.c_str());
  std::fflush(io.out);
  return kExitOk;
}

// Prints nothing on success, unlike runPlot, and leaves the report to its caller; only a refusal
// or a failure is written to io.err.
int plotMeasurement(const std::string& outPath, const std::string& name,
                    const std::vector<floatMeasData>& samples, double periodSeconds,
                    const std::optional<regSettings_float>& settings, ExportFiles& files,
                    const FileIo& io) {
  if (!checkImageName(outPath, io)) return kExitUsage;
  ReportOptions options;
  options.samplePeriodSeconds = periodSeconds;
  // Without settings the title keeps its default. With them it shows the values after
  // asTheImageCarries, the same form in which the JSON of runBode gives its set.
  if (settings) options.title = settingsTitle(asTheImageCarries(*settings));
  const PlotFileError error =
      writeReportPlot({reportRunOf(name, samples, periodSeconds)}, options, outPath.c_str(), files);
  return error == PlotFileError::Ok ? kExitOk : plotFailure(outPath, error, io);
}

// Needs command.tvz set and at least one file: the optional is read without a test, and front() is
// called on both the files and the runs.
int runSuggest(const Command& command, const FileIo& io) {
  const double period = *command.tvz;  // the parser asks for it
  std::vector<std::vector<StepSample>> runs;
  for (const std::string& path : command.files) {
    std::vector<floatMeasData> samples;
    int line = 0;
    const ExportReadError read = readExportFile(path.c_str(), samples, &line);
    if (read != ExportReadError::Ok) {
      complain(io, inputProblem(path, read, line));
      return kExitBadInput;
    }
    runs.push_back(stepSamplesOf(samples.data(), static_cast<unsigned>(samples.size())));
  }
  // The first file has a special part: it alone gives the starting model, and its last sample
  // gives the W the search works at. Giving the files in another order can therefore change the
  // result.
  const Identification found = identifyPlant(runs.front(), period);
  if (found.error != IdentifyError::None) {
    complain(io, "suggest: " + command.files.front() + ": " + identifyErrorText(found.error));
    return kExitTuneFailed;
  }
  // A single file keeps the model just found. With more, that model is the starting point of a fit
  // to all runs, the first included, under the one period given.
  const LagModel model = runs.size() > 1 ? refitPlant(found.model, runs, period) : found.model;
  regSettings_float current = {};
  current.iRegul = REGUL_PSD;
  current.iW = static_cast<float>(runs.front().back().w);
  current.iTvz = static_cast<float>(period);
  SearchLimits limits;
  limits.maxOvershootPercent = command.maxOvershootPercent;
  limits.maxMs = command.maxMs;
  limits.objective = command.iaeObjective ? TuneObjective::Iae : TuneObjective::Itae;
  const Candidate best = searchOnModel(model, current, limits);
  // The model was found, but no set on it keeps within the overshoot and Ms limits. This returns
  // the same code as a failed identification, so only the message tells the two apart.
  if (!best.found) {
    complain(io,
             "suggest: no set meets the limits on this plant: allow more overshoot or a larger Ms");
    return kExitTuneFailed;
  }
  const StepMetrics& m = best.predicted;
  if (io.json) {
    // "model" is the plant the search used, fitted again when several files were given, whereas
    // "fitError" and "warnings" belong to the identification of the first file.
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
    // The text above describes the first file's model. After a second fit the search used other
    // values, so these are printed too.
    if (runs.size() > 1)
      text += "Fitted again to every file: K " + fixedText(model.gain, 3) + ", T1 " +
              fixedText(model.tau1, 3) + " s, T2 " + fixedText(model.tau2, 3) + " s, L " +
              fixedText(model.deadTime, 3) + " s\n";
    text += "Predicted at W " + shortestFloat(current.iW) + " V: " + metricsSummary(m) +
            "\nRobustness: " + robustnessText(best.robustness) +
            "\nThe set, as the board takes it:\n" + formatSettingsText(best.set);
    // Written with fputs because the text is finished and may hold percent signs, which fprintf
    // would take for conversions.
    std::fputs(text.c_str(), io.out);
  }
  std::fflush(io.out);
  return kExitOk;
}

}  // namespace kestrion::cli
