// Conversion of a parameter set between engineering units and fixed point.
#include "model/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrion {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One field of both records.
struct Field {
  const char* name;
  float regSettings_float::*eng;
  int64_t (*fixed)(const regSettings_frac&);
};

#define FIELD(f)                                                                        \
  Field {                                                                               \
#f, &regSettings_float::f, [](const regSettings_frac& s) -> int64_t { return s.f; } \
  }

const Field kW = FIELD(iW);
const Field kTvz = FIELD(iTvz);
const Field kK = FIELD(iK);
const Field kHyst = FIELD(iHyst);
const Field kFltr = FIELD(iFltr);
// The fields that the board holds unsigned, and every float field.
const Field kUnsignedFields[] = {kTvz,      kK,           FIELD(iTi),      FIELD(iTd),
                                 FIELD(iN), FIELD(iBeta), FIELD(iAwindup), kHyst};
const Field kAllFields[] = {kW,        kTvz,         kK,    FIELD(iTi),      FIELD(iTd),
                            FIELD(iN), FIELD(iBeta), kFltr, FIELD(iAwindup), kHyst};

// A PSD set with every value inside its limits and distinct in fixed point,
// so that a conversion touching the wrong field shows.
regSettings_float baseline() {
  return {REGUL_PSD, 1.0f, 0.1f, 1.5f, 2.0f, 0.5f, 10.0f, 1.25f, 2.0f, 0.25f, 0.5f};
}

struct Row {
  Field field;
  float input;
  int64_t fixed;  // the fixed-point field
  float limited;  // the engineering field after Settings_float2frac
  float back;     // the engineering field after Settings_frac2float2
};

void PrintTo(const Row& r, std::ostream* os) {
  *os << r.field.name << " = " << r.input;
}

class SettingsConversionTest : public testing::TestWithParam<Row> {};

TEST_P(SettingsConversionTest, LimitsQuantisesAndConvertsBack) {
  const Row& r = GetParam();
  regSettings_float untouched = baseline();
  regSettings_frac untouchedFrac{};
  Settings_float2frac(&untouchedFrac, &untouched);

  regSettings_float record = baseline();
  record.*r.field.eng = r.input;
  regSettings_frac frac{};
  Settings_float2frac(&frac, &record);
  EXPECT_EQ(r.field.fixed(frac), r.fixed);
  EXPECT_EQ(record.*r.field.eng, r.limited);

  // Every other field, in both records, is as if this one were not there.
  for (const Field& other : kAllFields) {
    if (other.eng == r.field.eng) continue;
    EXPECT_EQ(record.*other.eng, untouched.*other.eng) << other.name;
    EXPECT_EQ(other.fixed(frac), other.fixed(untouchedFrac)) << other.name;
  }

  Settings_frac2float2(&record, &frac);
  EXPECT_EQ(record.*r.field.eng, r.back);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsConversionTest,
    testing::Values(Row{kK, 1.5f, 96, 1.5f, 1.5f}, Row{kK, 0.1f, 6, 0.1f, 0.09375f},
                    Row{kK, 2.3f, 147, 2.3f, 2.296875f}, Row{kK, 63.5f, 4064, 63.5f, 63.5f},
                    Row{kK, 63.98f, 4094, 63.98f, 63.96875f}, Row{kK, 64.0f, 4032, 63.0f, 63.0f},
                    // 63.984 as a float is 63.98400116, just above the double limit.
                    Row{kK, 63.984f, 4032, 63.0f, 63.0f}, Row{kK, kInf, 4032, 63.0f, 63.0f},
                    // Negative gains no longer wrap to nearly the largest value.
                    Row{kK, -1.0f, 0, 0.0f, 0.0f}, Row{kK, -kInf, 0, 0.0f, 0.0f},
                    Row{kTvz, 0.0f, 0, 0.0f, 0.0f}, Row{kTvz, 0.001f, 1, 0.001f, 0.00390625f},
                    Row{kTvz, 0.01f, 3, 0.01f, 0.01171875f},
                    Row{kTvz, 15.996f, 4095, 15.995f, 15.99609375f},
                    Row{kHyst, 0.1f, 26, 0.1f, 0.1015625f}, Row{kHyst, 0.5f, 128, 0.5f, 0.5f},
                    Row{kHyst, 12.0f, 3072, 12.0f, 12.0f}, Row{kHyst, 13.0f, 3072, 12.0f, 12.0f},
                    Row{kW, 0.5f, 85, 0.5f, 0.5f}, Row{kW, 0.1f, 17, 0.1f, 0.1f},
                    Row{kW, -0.1f, -17, -0.1f, -0.1f}, Row{kW, 0.0f, 0, 0.0f, 0.0f},
                    Row{kW, 13.0f, 2040, 12.0f, 12.0f}, Row{kW, -13.0f, -2040, -12.0f, -12.0f},
                    Row{kW, -kInf, -2040, -12.0f, -12.0f},
                    // The filter keeps its rule: anything above 4 as unsigned is 1, and
                    // so is a value no 32-bit integer holds. Its record is not limited.
                    Row{kFltr, -1.0f, 1, -1.0f, 1.0f}, Row{kFltr, 3.7f, 3, 3.7f, 3.0f},
                    Row{kFltr, 4.0f, 4, 4.0f, 4.0f}, Row{kFltr, 5.0f, 1, 5.0f, 1.0f},
                    Row{kFltr, 0.0f, 0, 0.0f, 0.0f}, Row{kFltr, kInf, 1, kInf, 1.0f},
                    Row{kFltr, -kInf, 1, -kInf, 1.0f}, Row{kFltr, 1e20f, 1, 1e20f, 1.0f},
                    Row{kFltr, -1e20f, 1, -1e20f, 1.0f}, Row{kFltr, 65540.0f, 4, 65540.0f, 4.0f}));

TEST(SettingsConversion, NegativeUnsignedValueBecomesZeroInBothRecords) {
  for (const Field& f : kUnsignedFields) {
    for (float negative : {-1.0f, -0.001f, -100.0f, -kInf}) {
      regSettings_float record = baseline();
      record.*f.eng = negative;
      regSettings_frac frac{};
      Settings_float2frac(&frac, &record);
      EXPECT_EQ(f.fixed(frac), 0) << f.name << " = " << negative;
      EXPECT_EQ(record.*f.eng, 0.0f) << f.name << " = " << negative;
    }
  }
}

TEST(SettingsConversion, NaNBecomesZeroInBothRecords) {
  for (const Field& f : kAllFields) {
    regSettings_float record = baseline();
    record.*f.eng = kNaN;
    regSettings_frac frac{};
    Settings_float2frac(&frac, &record);
    EXPECT_EQ(f.fixed(frac), 0) << f.name;
    EXPECT_EQ(record.*f.eng, 0.0f) << f.name;
  }
}

TEST(SettingsConversion, RegulatorTypePassesBothWays) {
  for (int8_t regul : {REGUL_NONE, REGUL_PSD, REGUL_BPSD, REGUL_ONOFF}) {
    regSettings_float record = baseline();
    record.iRegul = regul;
    regSettings_frac frac{};
    Settings_float2frac(&frac, &record);
    EXPECT_EQ(frac.iRegul, regul);
    regSettings_float back{};
    Settings_frac2float2(&back, &frac);
    EXPECT_EQ(back.iRegul, regul);
  }
}

// Dividing by 170 in double and rounding once gives the nearest float for
// every W the image can carry.
TEST(SettingsConversion, WBackIsTheNearestFloat) {
  for (int32_t w = -4096; w <= 4095; ++w) {
    regSettings_frac frac{};
    frac.iW = w;
    regSettings_float record{};
    Settings_frac2float2(&record, &frac);
    const double exact = w / 170.0;
    const float below = std::nextafter(record.iW, -kInf);
    const float above = std::nextafter(record.iW, kInf);
    EXPECT_LE(std::fabs(record.iW - exact), std::fabs(below - exact)) << w;
    EXPECT_LE(std::fabs(record.iW - exact), std::fabs(above - exact)) << w;
  }
}

}  // namespace
}  // namespace kestrion
