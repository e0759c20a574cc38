// The figures' table and their texts, built from integers so that no locale
// puts a comma in them.
#include "model/figures.h"

#include <cmath>
#include <cstdio>

namespace kestrion {

namespace {

// With the clamp in fixedText, the scale stays at or below 1e9, which a double and a long long
// both hold exactly.
constexpr int kMaxDecimals = 9;
constexpr int kSampleTimeDecimals = 1;  // a tenth of a sample

}  // namespace

// Rows must stand in the order of the Figure enum, because figureInfo indexes by the enum's value:
// a row out of place would give its neighbours' names and values. Two rows share the name "error";
// their keys and units tell them apart.
const FigureInfo kFigures[] = {
    {Figure::Y0, "y0", "y0", FigureUnit::Volts, 2, &StepMetrics::y0},
    {Figure::Yf, "yf", "yf", FigureUnit::Volts, 2, &StepMetrics::yf},
    {Figure::Step, "step", "step", FigureUnit::Volts, 2, &StepMetrics::step},
    {Figure::Noise, "noise", "noise", FigureUnit::Volts, 3, &StepMetrics::noise},
    {Figure::Rise, "rise", "riseTime", FigureUnit::Time, 2, &StepMetrics::riseTime},
    {Figure::Settling, "settling", "settlingTime", FigureUnit::Time, 2, &StepMetrics::settlingTime},
    {Figure::Overshoot, "overshoot", "overshootPercent", FigureUnit::Percent, 1,
     &StepMetrics::overshootPercent},
    {Figure::Undershoot, "undershoot", "undershootPercent", FigureUnit::Percent, 1,
     &StepMetrics::undershootPercent},
    {Figure::Peak, "peak", "peak", FigureUnit::Volts, 2, &StepMetrics::peak},
    {Figure::PeakTime, "peak time", "peakTime", FigureUnit::Time, 2, &StepMetrics::peakTime},
    {Figure::Error, "error", "steadyStateError", FigureUnit::Volts, 2,
     &StepMetrics::steadyStateError},
    {Figure::ErrorPercent, "error", "steadyStateErrorPercent", FigureUnit::Percent, 1,
     &StepMetrics::steadyStateErrorPercent},
    {Figure::Iae, "IAE", "iae", FigureUnit::VoltTime, 3, &StepMetrics::iae},
    {Figure::Ise, "ISE", "ise", FigureUnit::VoltSquaredTime, 3, &StepMetrics::ise},
    {Figure::Itae, "ITAE", "itae", FigureUnit::VoltTimeSquared, 3, &StepMetrics::itae},
    {Figure::AtLimit, "at limit", "atLimitPercent", FigureUnit::Percent, 1,
     &StepMetrics::atLimitPercent},
    {Figure::Duration, "duration", "duration", FigureUnit::Time, 2, &StepMetrics::duration},
};
const std::size_t kFigureCount = sizeof kFigures / sizeof kFigures[0];

const FigureInfo& figureInfo(Figure figure) {
  return kFigures[static_cast<std::size_t>(figure)];
}

// Rounds the magnitude to a whole number of the last decimal's units, then splits that integer
// into whole part and fraction. 1.999 with 2 decimals gives 200 units, so "2.00": rounding before
// the split lets the carry reach the whole part.
std::string fixedText(std::optional<double> value, int decimals) {
  if (!value || !std::isfinite(*value)) return TXT_UNKNOWN;
  decimals = decimals < 0 ? 0 : decimals > kMaxDecimals ? kMaxDecimals : decimals;
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const double scaled = std::round(std::fabs(*value) * scale);
  if (scaled > 9e15) return TXT_UNKNOWN;  // beyond exact integers: nothing sane to show
  // The check above also keeps this cast within the range of long long.
  const auto units = static_cast<long long>(scaled);
  const long long whole = units / static_cast<long long>(scale);
  const long long fraction = units % static_cast<long long>(scale);
  char text[64];
  // The fraction is padded with zeros to its full width: 1.05 gives 105 units, a fraction of 5,
  // written "05". The sign comes from the value, as the units hold only the magnitude, and is
  // dropped when they round to 0: -0.004 with 2 decimals reads "0.00".
  if (decimals > 0)
    std::snprintf(text, sizeof text, "%s%lld.%0*lld", *value < 0 && units != 0 ? "-" : "", whole,
                  decimals, fraction);
  else
    std::snprintf(text, sizeof text, "%s%lld", *value < 0 && units != 0 ? "-" : "", whole);
  return text;
}

const char* unitText(FigureUnit unit, bool timesInSamples) {
  switch (unit) {
    case FigureUnit::Volts:
      return "V";
    case FigureUnit::Percent:
      return "%";
    case FigureUnit::Time:
      return timesInSamples ? "samples" : "s";
    case FigureUnit::VoltTime:
      return timesInSamples ? "V\u00b7samples" : "V\u00b7s";
    case FigureUnit::VoltSquaredTime:
      return timesInSamples ? "V\u00b2\u00b7samples" : "V\u00b2\u00b7s";
    case FigureUnit::VoltTimeSquared:
      return timesInSamples ? "V\u00b7samples\u00b2" : "V\u00b7s\u00b2";
  }
  return "";
}

// Only plain times change: a rise time goes from 2 decimals to 1 in samples, while IAE keeps its
// 3.
int unitDecimals(FigureUnit unit, int decimals, bool timesInSamples) {
  return unit == FigureUnit::Time && timesInSamples ? kSampleTimeDecimals : decimals;
}

std::string quantityText(std::optional<double> value, FigureUnit unit, int decimals,
                         bool timesInSamples, bool sampleUnits) {
  std::string text = fixedText(value, unitDecimals(unit, decimals, timesInSamples));
  const bool timed = unit != FigureUnit::Volts && unit != FigureUnit::Percent;
  // Comparing the text, not the value, also catches numbers that fixedText finds not finite or too
  // large, so no unit follows the dash. Volts, percent and times in seconds keep their unit
  // whatever sampleUnits says.
  if (text == TXT_UNKNOWN || (timesInSamples && timed && !sampleUnits)) return text;
  return text + " " + unitText(unit, timesInSamples);
}

std::string figureValue(const StepMetrics& m, Figure figure) {
  const FigureInfo& f = figureInfo(figure);
  return fixedText(m.*f.value, unitDecimals(f.unit, f.decimals, m.timesInSamples));
}

std::string figureText(const StepMetrics& m, Figure figure, bool sampleUnits) {
  const FigureInfo& f = figureInfo(figure);
  return quantityText(m.*f.value, f.unit, f.decimals, m.timesInSamples, sampleUnits);
}

// An empty list gives an empty string.
std::string figuresLine(const StepMetrics& m, std::initializer_list<Figure> figures) {
  std::string line;
  for (Figure f : figures) {
    if (!line.empty()) line += ", ";
    line += std::string(figureInfo(f).name) + " " + figureText(m, f);
  }
  return line;
}

std::string figureTitle(Figure figure) {
  std::string title = figureInfo(figure).name;
  // Plain ASCII arithmetic, free of the locale; "IAE" and the like already start with a capital
  // and pass unchanged.
  if (title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
  return title;
}

std::string figureHead(Figure figure, bool timesInSamples, bool shortSamples) {
  const FigureInfo& f = figureInfo(figure);
  // Only plain times are shortened: "rise smp", but "IAE V·samples".
  if (shortSamples && timesInSamples && f.unit == FigureUnit::Time)
    return std::string(f.name) + " smp";
  return std::string(f.name) + " " + unitText(f.unit, timesInSamples);
}

}  // namespace kestrion
