#include "model/suggestion.h"

#include <algorithm>
#include <cmath>

#include "model/regulator.h"
#include "model/sampling_period.h"

namespace kestrion {

namespace {

constexpr float kFilterBackDifferences = 2;
constexpr float kDerivativeFilterN = 10;
constexpr double kOneStep = 1.0 / 64;  // of K's and Ti's fields

// Compares a value as sent with the one asked for: quantisation moves it by
// less than two steps of 1/64, limiting moves it further.
bool cut(float asked, float sent) {
  return std::fabs(static_cast<double>(asked) - sent) > 2.0 / 64;
}

}  // namespace

regSettings_float psdSet(const regSettings_float& current, double k, double ti, double td) {
  regSettings_float r = current;
  r.iRegul = REGUL_PSD;
  // A gain or Ti that rounds to 0 on the board would switch the regulator or
  // its integral off: the smallest step its fields hold is the least asked.
  r.iK = static_cast<float>(std::max(k, kOneStep));
  r.iTi = static_cast<float>(std::max(ti, kOneStep));
  r.iTd = static_cast<float>(td);
  r.iN = kDerivativeFilterN;
  r.iBeta = 1;
  r.iFltr = kFilterBackDifferences;
  const double period = boardSamplingPeriod(current);
  r.iAwindup = static_cast<float>(period / (td > 0 ? std::sqrt(ti * td) : ti));
  return r;
}

regSettings_float asSent(const regSettings_float& set, bool* limited) {
  regSettings_float sent = set;
  regSettings_frac frac = {};
  Settings_float2frac(&frac, &sent);
  Settings_frac2float2(&sent, &frac);
  if (limited != nullptr)
    *limited = cut(set.iK, sent.iK) || cut(set.iTi, sent.iTi) || cut(set.iTd, sent.iTd) ||
               cut(set.iAwindup, sent.iAwindup);
  return sent;
}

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
                      std::optional<double> closedLoopTime, unsigned count) {
  Suggestion s;
  if (!(model.gain > 0)) s.error = SuggestError::GainNotPositive;
  if (!(model.tau1 > 0)) s.error = SuggestError::NoLag;
  if (closedLoopTime && !(*closedLoopTime > 0)) s.error = SuggestError::BadClosedLoopTime;
  if (s.error != SuggestError::None) return s;

  double tau1 = model.tau1, tau2 = model.tau2, theta = model.deadTime;
  if (tau2 <= theta) {
    tau1 += tau2 / 2;
    theta += tau2 / 2;
    tau2 = 0;
  }
  // The hold and the sampling delay the loop by half a period: part of the
  // effective delay. Without any delay of the plant's own, T1/4 keeps the
  // loop from being tuned arbitrarily fast.
  const double ownDelay = theta;
  theta += boardSamplingPeriod(current) / 2;
  const double tc = closedLoopTime ? *closedLoopTime
                    : ownDelay > 0 ? theta
                                   : std::max(tau1 / 4, theta);
  s.effectiveDelay = theta;
  s.closedLoopTime = tc;
  s.seriesGain = tau1 / (model.gain * (tc + theta));
  s.seriesTi = std::min(tau1, 4 * (tc + theta));
  s.seriesTd = tau2;

  const double ti = s.seriesTi + s.seriesTd;
  const double td = s.seriesTi * s.seriesTd / ti;
  s.rule = psdSet(current, s.seriesGain * (1 + s.seriesTd / s.seriesTi), ti, td);
  s.asSent = asSent(s.rule, &s.limited);

  regSettings_float bpsd = s.asSent;
  bpsd.iRegul = REGUL_BPSD;
  s.asPsd = predictStep(model, s.asSent, count);
  s.asBpsd = predictStep(model, bpsd, count);
  const std::optional<double> psdItae = s.asPsd.metrics.itae, bpsdItae = s.asBpsd.metrics.itae;
  if (bpsdItae && (!psdItae || *bpsdItae < *psdItae)) {
    s.rule.iRegul = REGUL_BPSD;
    s.asSent.iRegul = REGUL_BPSD;
  }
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
