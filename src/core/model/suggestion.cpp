#include "suggestion.h"

#include <algorithm>
#include <cmath>

#include "regulator.h"
#include "sampling_period.h"

namespace kestrion {

namespace {

constexpr float kFilterBackDifferences = 2;
constexpr float kDerivativeFilterN = 10;

// Compares a value as sent with the one asked for: quantisation moves it by
// less than two steps of 1/64, limiting moves it further.
bool cut(float asked, float sent) {
  return std::fabs(static_cast<double>(asked) - sent) > 2.0 / 64;
}

}  // namespace

const char* suggestErrorText(SuggestError error) {
  switch (error) {
    case SuggestError::None:
      return "A set was suggested.";
    case SuggestError::GainNotPositive:
      return "The plant's gain is not positive: the board's PSD has no negative K.";
    case SuggestError::NoLag:
      return "The model has no lag to tune against.";
    case SuggestError::BadClosedLoopTime:
      return "The closed-loop time constant must be greater than 0.";
  }
  return "Unknown suggestion error.";
}

Suggestion suggestPsd(const LagModel& model, const regSettings_float& current,
                      std::optional<double> closedLoopTime) {
  Suggestion s;
  if (!(model.gain > 0)) s.error = SuggestError::GainNotPositive;
  if (!(model.tau1 > 0)) s.error = SuggestError::NoLag;
  if (closedLoopTime && !(*closedLoopTime > 0)) s.error = SuggestError::BadClosedLoopTime;
  if (s.error != SuggestError::None) return s;

  const double tc = closedLoopTime ? *closedLoopTime : std::max(model.deadTime, model.tau1 / 4);
  double tau1 = model.tau1, tau2 = model.tau2, L = model.deadTime;
  if (tau2 <= L) {
    tau1 += tau2 / 2;
    L += tau2 / 2;
    tau2 = 0;
  }
  s.closedLoopTime = tc;
  s.seriesGain = tau1 / (model.gain * (tc + L));
  s.seriesTi = std::min(tau1, 4 * (tc + L));
  s.seriesTd = tau2;

  const double ti = s.seriesTi + s.seriesTd;
  const double td = s.seriesTi * s.seriesTd / ti;
  const double period = boardSamplingPeriod(current);
  regSettings_float& r = s.rule;
  r = current;
  r.iRegul = REGUL_PSD;
  r.iK = static_cast<float>(s.seriesGain * (1 + s.seriesTd / s.seriesTi));
  r.iTi = static_cast<float>(ti);
  r.iTd = static_cast<float>(td);
  r.iN = kDerivativeFilterN;
  r.iBeta = 1;
  r.iFltr = kFilterBackDifferences;
  r.iAwindup = static_cast<float>(period / (td > 0 ? std::sqrt(ti * td) : ti));

  s.asSent = r;
  regSettings_frac frac = {};
  Settings_float2frac(&frac, &s.asSent);
  // A gain or Ti that rounds to 0 would switch the regulator or its
  // integral off: the smallest step the field holds is sent instead.
  frac.iK = std::max<uint16_t>(frac.iK, 1);
  frac.iTi = std::max<uint16_t>(frac.iTi, 1);
  Settings_frac2float2(&s.asSent, &frac);
  s.limited = cut(r.iK, s.asSent.iK) || cut(r.iTi, s.asSent.iTi) || cut(r.iTd, s.asSent.iTd) ||
              cut(r.iAwindup, s.asSent.iAwindup);
  return s;
}

Prediction predictStep(const LagModel& model, const regSettings_float& set, unsigned count) {
  const double period = boardSamplingPeriod(set);
  Regulator regulator(set, period);
  regulator.reset();
  LagModelSimulator plant(model, period, 0.0);
  Prediction p;
  p.samples.reserve(count);
  for (unsigned k = 0; k < count; ++k) {
    const double y = plant.output();
    const double u = regulator.step(set.iW, y);
    p.samples.push_back({k, set.iW, y, u});
    plant.step(u);
  }
  p.metrics = analyseStep(p.samples, count, period);
  return p;
}

}  // namespace kestrion
