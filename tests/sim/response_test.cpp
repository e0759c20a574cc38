// Step-response shapes of the emulated regulators against the plant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "board_link.h"

namespace kestrion::sim::test {
namespace {

// At 170 steps a volt the limits lie 12 * 170 = 2040 steps either side of 2047, the code for 0 V.
constexpr uint16_t DAC_MIN = 7;     // -12 V
constexpr uint16_t DAC_MAX = 4087;  // +12 V

struct Figures {
  double w = 0;
  double final = 0;
  double peak = 0;
  double overshootPercent = 0;
  // Stays -1 when the output never reaches 90 % of W, so a check for a positive rise time fails
  // then.
  double riseSeconds = -1;  // 10 % to 90 % of W
  int saturatedLastHalf = 0;
  int crossingsLastHalf = 0;
  double maxDevLast20 = 0;  // largest |y - W| over the last 20 samples
};

// Needs w > 0 and at least two samples: w scales the thresholds and divides the overshoot, and the
// crossing count looks back one sample from the middle on.
Figures figuresOf(const std::vector<Sample>& s, double w, double period) {
  Figures f;
  f.w = w;
  int i10 = -1, i90 = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    const double y = volts(s[i].adc);
    f.peak = std::max(f.peak, y);
    if (i10 < 0 && y >= 0.1 * w) i10 = static_cast<int>(i);
    if (i90 < 0 && y >= 0.9 * w) i90 = static_cast<int>(i);
    if (i >= s.size() / 2) {
      if (s[i].dac <= DAC_MIN || s[i].dac >= DAC_MAX) ++f.saturatedLastHalf;
      // Deviations of opposite sign make the product negative. A sample exactly at w gives 0, so
      // -0.1, 0, +0.1 V counts no crossing.
      if ((volts(s[i - 1].adc) - w) * (y - w) < 0) ++f.crossingsLastHalf;
    }
    // Written as a sum because size() - 20 would wrap for a short run. With 255 samples it takes i
    // = 235 to 254.
    if (i + 20 >= s.size()) f.maxDevLast20 = std::max(f.maxDevLast20, std::fabs(y - w));
  }
  f.final = volts(s.back().adc);
  f.overshootPercent = (f.peak - w) / w * 100.0;
  // Counted in whole periods, without interpolation: 24 samples apart at 1/32 s gives 0.75 s.
  if (i10 >= 0 && i90 >= 0) f.riseSeconds = (i90 - i10) * period;
  return f;
}

// W and the period are read back from the board, so the figures relate to the setpoint it really
// holds.
Figures run(const regSettings_float& s, std::vector<Sample>* samples = nullptr) {
  BoardLink link;
  configure(link, s);
  const std::vector<Sample> got = measure(link, 255);
  EXPECT_EQ(got.size(), 255u);
  if (samples != nullptr) *samples = got;
  return figuresOf(got, link.board.settings().iW, link.board.periodSeconds());
}

struct ShapeCase {
  const char* name;
  std::function<void(regSettings_float&)> set;
  std::function<void(const Figures&)> check;
};

void settles(const Figures& f) {
  EXPECT_LE(f.maxDevLast20, 0.05 * f.w);
  EXPECT_LT(f.overshootPercent, 25.0);
}

TEST(Response, Shapes) {
  const ShapeCase cases[] = {
      {"default PSD", [](regSettings_float&) {}, settles},
      {"PSD no filtering", [](regSettings_float& s) { s.iFltr = 0; }, settles},
      {"PSD simple filter", [](regSettings_float& s) { s.iFltr = 1; }, settles},
      {"PSD impulse invariant", [](regSettings_float& s) { s.iFltr = 3; }, settles},
      {"BPSD", [](regSettings_float& s) { s.iRegul = REGUL_BPSD; }, settles},
      {"P only: steady-state error",
       [](regSettings_float& s) {
         s.iK = 2;
         s.iTi = 0;
         s.iTd = 0;
       },
       [](const Figures& f) {
         // The loop gain is 2: the output settles near W * 2/3.
         EXPECT_NEAR(f.final, f.w * 2 / 3, 0.05 * f.w);
         // The last sample is one of the 20, so the difference is how much further from W the
         // others strayed: with W = 5 V, less than 0.1 V around an offset of about 1.67 V.
         EXPECT_LT(f.maxDevLast20 - (f.w - f.final), 0.02 * f.w);  // steady, not drifting
       }},
      {"wild PID: oscillates against the limits",
       [](regSettings_float& s) {
         s.iK = 63;
         s.iTi = 0.0625f;
         s.iTd = 1;
         s.iFltr = 0;
         s.iAwindup = 0;
       },
       [](const Figures& f) {
         // The last half of 255 samples is 128, so at least half of them must sit at a limit.
         EXPECT_GE(f.saturatedLastHalf, 64);
         EXPECT_GE(f.crossingsLastHalf, 6);
       }},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits its own copy of the default set, so no change carries over to the next.
    regSettings_float s = defaultFloat();
    c.set(s);
    c.check(run(s));
  }
}

TEST(Response, OnOffSwingsAroundWAboutTheHysteresis) {
  regSettings_float s = defaultFloat();
  s.iRegul = REGUL_ONOFF;
  s.iHyst = 0.5f;
  s.iTvz = 0.0039f;  // one step of 1/256 s, so the switching is prompt
  std::vector<Sample> samples;
  run(s, &samples);
  const double w = 5.0, h = 0.5;
  // The plant's second lag carries the output past each switching point;
  // the band allows that much.
  const double lag = 0.75;
  // Skips the first rise from 0 V, which would otherwise count as the lowest swing. Starting below
  // W also keeps first above 0, which samples[i - 1] needs.
  size_t first = 0;
  while (first < samples.size() && volts(samples[first].adc) < w) ++first;
  ASSERT_LT(first, samples.size() / 2);
  int crossings = 0;
  double low = w, high = w;
  for (size_t i = first; i < samples.size(); ++i) {
    const double y = volts(samples[i].adc);
    low = std::min(low, y);
    high = std::max(high, y);
    if ((volts(samples[i - 1].adc) - w) * (y - w) < 0) ++crossings;
    EXPECT_TRUE(samples[i].dac == DAC_MIN || samples[i].dac == DAC_MAX) << i;
  }
  EXPECT_GE(crossings, 4);
  // The swing must pass 5.5 V and 4.5 V, where the regulator switches, yet stay within 6.25 V and
  // 3.75 V.
  EXPECT_GT(high, w + h);
  EXPECT_LT(low, w - h);
  EXPECT_LT(high, w + h + lag);
  EXPECT_GT(low, w - h - lag);
}

TEST(Response, DefaultSetIsACleanStep) {
  const Figures f = run(defaultFloat());
  std::printf("default set, 255 samples: final %.3f V (W %.3f V), overshoot %.1f %%, rise %.3f s\n",
              f.final, f.w, f.overshootPercent, f.riseSeconds);
  EXPECT_NEAR(f.final, f.w, 0.01 * f.w);
  EXPECT_LT(f.overshootPercent, 5.0);
  // Also rejects the -1 of a step that never reached 90 %.
  EXPECT_GT(f.riseSeconds, 0.0);
  EXPECT_LT(f.riseSeconds, 1.5);
}

}  // namespace
}  // namespace kestrion::sim::test
