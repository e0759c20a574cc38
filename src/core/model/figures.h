// The step figures' one table: for each figure of StepMetrics its name, its
// JSON key, its unit and its decimals. Every summary line (the panel's and
// kestrion-cli's), the Runs table, the report's table, the JSON and
// analyze's table are made from it, so they agree.
//
// How a figure reads:
// - Text: fixed point with the table's decimals and no exponent, a point
//   whatever the locale, then a space and the unit ("0.75 s", "1.3 %",
//   "1.234 V·s"). Times in samples (no sampling period known) keep one
//   decimal, a tenth of a sample, and their units say "samples"
//   ("25.2 samples", "1.994 V·samples"); a line that carries the hint to
//   load the regulator may leave those units out.
// - Unknown (not measurable from the record: no step, not settled,
//   oscillating, no sample) reads "—" in text, without a unit, and null in
//   JSON; never 0.
// - JSON: the key and the value unrounded, in seconds (or samples), volts
//   and percent.
// Adding a figure: a field in StepMetrics, its computation in
// step_analysis.cpp, and a row here.
//
// Contract: pure functions and constant tables; texts are UTF-8; any thread.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>

#include "model/step_analysis.h"

namespace kestrion {

// Shown for a figure that is unknown.
constexpr const char* TXT_UNKNOWN = "\u2014";

enum class FigureUnit { Volts, Percent, Time, VoltTime, VoltSquaredTime, VoltTimeSquared };

enum class Figure {
  Y0,
  Yf,
  Step,
  Noise,
  Rise,
  Settling,
  Overshoot,
  Undershoot,
  Peak,
  PeakTime,
  Error,
  ErrorPercent,
  Iae,
  Ise,
  Itae,
  AtLimit,
  Duration,
};

struct FigureInfo {
  Figure figure;
  const char* name;     // as lines and column heads name it, lower case: "rise"
  const char* jsonKey;  // "riseTime"
  FigureUnit unit;
  int decimals;  // with times in seconds
  std::optional<double> StepMetrics::*value;
};

// Every figure, in the order of the enum (which is the JSON's order).
extern const FigureInfo kFigures[];
extern const std::size_t kFigureCount;

const FigureInfo& figureInfo(Figure figure);

// `value` with `decimals` digits after the point and no exponent, or "—".
std::string fixedText(std::optional<double> value, int decimals);

// The unit's text: "s", "%", "V·s", or "samples", "V·samples" and so on
// when times are in samples.
const char* unitText(FigureUnit unit, bool timesInSamples);
// Decimals of a value of `unit` with the table's `decimals` for seconds.
int unitDecimals(FigureUnit unit, int decimals, bool timesInSamples);

// A value of `unit` as text: "0.75 s", "—"; `sampleUnits` false leaves the
// unit of a time in samples out.
std::string quantityText(std::optional<double> value, FigureUnit unit, int decimals,
                         bool timesInSamples, bool sampleUnits = true);

// The figure's value alone ("0.75"), and with its unit ("0.75 s").
std::string figureValue(const StepMetrics& m, Figure figure);
std::string figureText(const StepMetrics& m, Figure figure, bool sampleUnits = true);
// Figures as a summary line names them: "rise 0.75 s, overshoot 1.3 %".
std::string figuresLine(const StepMetrics& m, std::initializer_list<Figure> figures);
// The name with a capital, as the panel and the Runs table head it: "Rise".
std::string figureTitle(Figure figure);
// A column head: the name and the unit, "rise s"; `shortSamples` writes a
// time in samples as "smp" for a narrow column.
std::string figureHead(Figure figure, bool timesInSamples, bool shortSamples);

}  // namespace kestrion
