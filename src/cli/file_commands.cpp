#include "cli/file_commands.h"

#include <algorithm>

#include "cli/exit_codes.h"
#include "cli/metrics_json.h"
#include "cli/settings_text.h"
#include "model/export_reader.h"
#include "model/identification.h"
#include "model/metrics_text.h"
#include "model/step_analysis.h"
#include "report/plot_image.h"
#include "report/report_plot.h"
#include "tune/model_search.h"
#include "tune/plant_refit.h"

namespace kestrion::cli {

namespace {

void complain(const FileIo& io, const std::string& text) {
  std::fprintf(io.err, "kestrion-cli: %s\n", text.c_str());
}

std::string inputProblem(const std::string& path, ExportReadError error, int line) {
  return path + (line > 0 ? ": line " + std::to_string(line) : std::string()) + ": " +
         exportReadErrorText(error);
}

// An export file holds no count requested: the ids up to its highest one
// stand for it, so that a gap inside shows as missing.
unsigned requestedOf(const std::vector<floatMeasData>& samples) {
  unsigned highest = 0;
  for (const floatMeasData& s : samples)
    highest = std::max(highest, static_cast<unsigned>(std::max(0.0f, s.iTime)));
  return std::min<unsigned>(256, std::max<unsigned>(samples.size(), highest + 1));
}

bool checkImageName(const std::string& path, const FileIo& io) {
  ImageFormat format;
  if (imageFormatForName(path.c_str(), &format)) return true;
  complain(io, path + ": " + plotFileErrorText(PlotFileError::UnknownFormat));
  return false;
}

int plotFailure(const std::string& path, PlotFileError error, const FileIo& io) {
  complain(io, path + ": " + plotFileErrorText(error));
  return error == PlotFileError::UnknownFormat ? kExitUsage : kExitExportFailed;
}

std::string settingsTitle(const regSettings_float& s) {
  const char* type = regulName(s.iRegul);
  return std::string(type ? type : "no type") + "  K " + shortestFloat(s.iK) + "  Ti " +
         shortestFloat(s.iTi) + "  Td " + shortestFloat(s.iTd) + "  N " + shortestFloat(s.iN) +
         "  Beta " + shortestFloat(s.iBeta) + "  W " + shortestFloat(s.iW) + " V  Tvz " +
         shortestFloat(s.iTvz) + " s";
}

std::string cell(const std::string& text, int width) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%*s", width, text.c_str());
  return buf;
}

}  // namespace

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
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  // Times in seconds with --tvz, else in samples.
  const std::string unit = command.tvz ? " s" : " smp";
  bool headerShown = false;  // only above a row: unreadable files alone print no table
  for (const std::string& path : command.files) {
    std::vector<floatMeasData> samples;
    int line = 0;
    const ExportReadError read = readExportFile(path.c_str(), samples, &line);
    if (read != ExportReadError::Ok) {
      complain(io, inputProblem(path, read, line));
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
    if (!headerShown)
      std::fprintf(io.out, "%-24s%s%s%s%s%s%s%s\n", "file", cell("rise" + unit, 10).c_str(),
                   cell("overshoot %", 12).c_str(), cell("settling" + unit, 13).c_str(),
                   cell("error V", 10).c_str(), cell("IAE", 10).c_str(), cell("ITAE", 10).c_str(),
                   cell("samples", 10).c_str());
    headerShown = true;
    const int timeDecimals = command.tvz ? 3 : 1;
    std::fprintf(io.out, "%-24s%s%s%s%s%s%s%s\n", path.c_str(),
                 cell(fixedText(m.riseTime, timeDecimals), 10).c_str(),
                 cell(fixedText(m.overshootPercent, 2), 12).c_str(),
                 cell(fixedText(m.settlingTime, timeDecimals), 13).c_str(),
                 cell(fixedText(m.steadyStateError, 3), 10).c_str(),
                 cell(fixedText(m.iae, 4), 10).c_str(), cell(fixedText(m.itae, 4), 10).c_str(),
                 cell(std::to_string(m.received) + "/" + std::to_string(m.requested), 10).c_str());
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

int plotMeasurement(const std::string& outPath, const std::string& name,
                    const std::vector<floatMeasData>& samples, double periodSeconds,
                    const std::optional<regSettings_float>& settings, ExportFiles& files,
                    const FileIo& io) {
  if (!checkImageName(outPath, io)) return kExitUsage;
  ReportOptions options;
  options.samplePeriodSeconds = periodSeconds;
  if (settings) options.title = settingsTitle(asTheImageCarries(*settings));
  const PlotFileError error =
      writeReportPlot({reportRunOf(name, samples, periodSeconds)}, options, outPath.c_str(), files);
  return error == PlotFileError::Ok ? kExitOk : plotFailure(outPath, error, io);
}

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
  const Identification found = identifyPlant(runs.front(), period);
  if (found.error != IdentifyError::None) {
    complain(io, "suggest: " + command.files.front() + ": " + identifyErrorText(found.error));
    return kExitTuneFailed;
  }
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
  if (!best.found) {
    complain(io,
             "suggest: no set meets the limits on this plant: allow more overshoot or a larger Ms");
    return kExitTuneFailed;
  }
  const StepMetrics& m = best.predicted;
  if (io.json) {
    const nlohmann::ordered_json result = {
        {"files", command.files},
        {"period", period},
        {"model",
         {{"K", model.gain}, {"T1", model.tau1}, {"T2", model.tau2}, {"L", model.deadTime}}},
        {"nrmsePercent", found.nrmsePercent},
        {"set", settingsJson(best.set)},
        {"predicted", metricsJson(m)},
        {"robustness", robustnessJson(best.robustness)}};
    std::fprintf(io.out, "%s\n", dumpJson(result).c_str());
  } else {
    std::fprintf(io.out,
                 "Model: K %s, T1 %s s, T2 %s s, L %s s (fit NRMSE %s %% of %s)%s\n"
                 "Predicted at W %s V: %s\nRobustness: %s\nThe set, as the board takes it:\n%s",
                 fixedText(model.gain, 3).c_str(), fixedText(model.tau1, 3).c_str(),
                 fixedText(model.tau2, 3).c_str(), fixedText(model.deadTime, 3).c_str(),
                 fixedText(found.nrmsePercent, 2).c_str(), command.files.front().c_str(),
                 runs.size() > 1 ? ", fitted again to every file" : "",
                 shortestFloat(current.iW).c_str(), metricsSummary(m).c_str(),
                 robustnessText(best.robustness).c_str(), formatSettingsText(best.set).c_str());
  }
  std::fflush(io.out);
  return kExitOk;
}

}  // namespace kestrion::cli
