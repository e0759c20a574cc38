// The trace as CSV: read back equal to what was written, in a decimal-comma
// locale too, and refused when it is no such trace.
#include "model/trace_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "common/comma_locale.h"

namespace kestrion {
namespace {

// The loop yields 247 samples: k runs from 0 to 40, then from 50 to 255. Each y is rounded to a
// whole multiple of 1/170 and then cast to float, so most values have no short decimal form and
// test how many digits the text keeps.
std::vector<StepSample> someSamples() {
  std::vector<StepSample> samples;
  for (unsigned k = 0; k < 256; k += k == 40 ? 10 : 1) {  // 41..49 missing
    const float y =
        static_cast<float>(std::round(2.2 * (1 - std::exp(-double(k) / 30.0)) * 170) / 170);
    samples.push_back(StepSample{k, 2.2f, y, static_cast<float>(12.0 - k / 25.0)});
  }
  return samples;
}

TEST(TraceCsv, ParsesBackEqualToTheSamples) {
  // Declared first and held to the end of the scope, so that both the writing and the parsing
  // below run under this locale.
  const test::CommaLocale comma;
  regSettings_float s{};
  s.iRegul = REGUL_PSD;
  s.iW = 2.2f;
  s.iTvz = 0.1f;
  s.iK = 1.25f;
  const std::vector<StepSample> samples = someSamples();
  // 0.1015625 is 13/128, exact in binary, so the period can be compared with plain equality after
  // the round trip, and sample 2 stands at exactly 0.203125 s.
  const std::string text = traceCsvText(samples, s, 0.1015625);
  EXPECT_EQ(text.find(';'), std::string::npos);
  EXPECT_NE(text.find("# settings: type=PSD W=2.2 Tvz=0.1 K=1.25"), std::string::npos);
  EXPECT_NE(text.find("\ntime_s,sample,W_V,Y_V,U_V\n"), std::string::npos);
  EXPECT_NE(text.find("\n0.203125,2,2.2,"), std::string::npos);  // time, '.' in any locale
  std::vector<StepSample> back;
  std::optional<double> period;
  int line = -1;
  ASSERT_TRUE(parseTraceCsv(text.data(), text.size(), back, period, &line)) << line;
  EXPECT_EQ(period, 0.1015625);
  ASSERT_EQ(back.size(), samples.size());
  // The floats are compared without a tolerance: the text has to carry enough digits to restore
  // each one bit for bit. The ids also show that the gap after 40 survives.
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(back[i].number, samples[i].number);
    EXPECT_EQ(back[i].w, samples[i].w);
    EXPECT_EQ(back[i].y, samples[i].y);
    EXPECT_EQ(back[i].u, samples[i].u);
  }
}

TEST(TraceCsv, WithoutAPeriodTheTimeColumnIsEmpty) {
  const std::string text = traceCsvText(someSamples(), std::nullopt, std::nullopt);
  EXPECT_NE(text.find("# settings: unknown\n# Tvz_s: unknown\n"), std::string::npos);
  // Sample 0 has y = 0 and u = 12. Its row keeps the leading comma, so the column count stays the
  // same without a time.
  EXPECT_NE(text.find("\n,0,2.2,0,12\n"), std::string::npos);
  std::vector<StepSample> back;
  // Starts with a value, so the check below proves that the parser clears a period the text
  // doesn't give.
  std::optional<double> period = 1.0;
  int line = 0;
  ASSERT_TRUE(parseTraceCsv(text.data(), text.size(), back, period, &line));
  EXPECT_FALSE(period);
  EXPECT_EQ(back.size(), someSamples().size());
}

TEST(TraceCsv, RefusesOtherFilesWithTheLineAtFault) {
  const struct {
    const char* text;
    int line;
  } cases[] = {
      {"# x\nsample,W\n0,1\n", 2},
      {"time_s,sample,W_V,Y_V,U_V\n0,0,1,2\n", 2},
      {"time_s,sample,W_V,Y_V,U_V\n0,0,1,2,3\n0,0,1,2,3\n", 3},  // ids ascend
      {"time_s,sample,W_V,Y_V,U_V\n0,1.5,1,2,3\n", 2},
      {"time_s,sample,W_V,Y_V,U_V\n0,0,1;5,2,3\n", 2},
      {"", 0},
  };
  for (const auto& c : cases) {
    // The one sample placed here beforehand must be all that is left after a refusal. In the
    // repeated-id case the first row is good, yet it must not reach the caller's vector.
    std::vector<StepSample> out{StepSample{7, 0, 0, 0}};
    std::optional<double> period;
    int line = -1;
    EXPECT_FALSE(parseTraceCsv(c.text, std::strlen(c.text), out, period, &line)) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(out.size(), 1u);
  }
}

TEST(TraceCsv, TellsItsNames) {
  EXPECT_TRUE(isCsvName("runs/step.CSV"));
  EXPECT_TRUE(isCsvName("a.csv"));
  EXPECT_FALSE(isCsvName("Ht.txt"));
  EXPECT_FALSE(isCsvName("csv"));
}

}  // namespace
}  // namespace kestrion
