// set's words read with the form's rules, and settings printed as text and
// JSON that read back as the same single-precision values.
#include "cli/settings_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/progress.h"
#include "linux/stack_fixture.h"

namespace kestrion::cli {
namespace {

// EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion cannot be used in a function that
// returns a value. A refused word therefore fails the test with the parser's own message, and the
// caller still compares whatever the set holds.
regSettings_float read(const std::vector<std::string>& words) {
  regSettings_float s{};
  std::string error;
  EXPECT_TRUE(settingsFromAssignments(words, &s, error)) << error;
  return s;
}

// The PSD set whose wire image is 01 0A A0 1A 06 00 80 02 02 80 04 00 00 02,
// as the board's fixed-point values stand for it.
regSettings_float psdAsSent() {
  return test::examplePsdSet();
}

// The comparison is exact, so the text has to round to the same float as the literal; it also
// holds for the infinity that 1e39 gives.
TEST(SettingsWords, NumbersAreReadAsTheFormReadsThem) {
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"1,5", 1.5f},
      {"  -0.25", -0.25f},
      {"0x10", 16.0f},
      {"1e39", HUGE_VALF},  // beyond float: infinity, which the conversion limits
      {"12345678901234567890123", 1.2345679e22f},  // the form's 23 characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read({std::string("K=") + c.text}).iK, c.value) << '"' << c.text << '"';
  }
}

// The window reads "12abc" as 12, "abc" as 0 and "nan" as a NaN that goes
// out as 0; a script's typo or a failed calculation must not reach the
// board, so the command line refuses them, naming the field.
TEST(SettingsWords, TextThatIsNotJustANumberIsRefused) {
  // Blanks are accepted before a number but not after it, so "1.5 " fails. The padded 78 would be
  // a good number and is refused for its length, as are the 24 digits, one more than the longest
  // text accepted above. "=3" makes the word "Ti==3": the name ends at the first equals sign and
  // the rest is the value.
  for (const char* text : {"", "abc", "12abc", "1,5,2", "1.5 ", "=3", "1 2", "nan", "-NaN",
                           "                      78", "123456789012345678901234"}) {
    regSettings_float s{};
    std::string error;
    EXPECT_FALSE(settingsFromAssignments({std::string("Ti=") + text}, &s, error)) << text;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the field's name.
    EXPECT_EQ(error.rfind("Ti takes a number", 0), 0u) << error;
  }
}

// What counts is whether a field was named, not whether its value is zero. The board's set is PSD
// with filter 2, so "type=" and "filter=0" would change nothing if a merge took zero to mean not
// given.
TEST(SettingsWords, MergeTakesOnlyTheNamedFields) {
  regSettings_float given{};
  std::string error;
  SettingsFields named = 0;
  ASSERT_TRUE(settingsFromAssignments({"k=2", "type=", "filter=0"}, &given, error, &named));
  const regSettings_float board = psdAsSent();
  const regSettings_float merged = mergeSettings(board, given, named);
  EXPECT_EQ(merged.iK, 2.0f);
  EXPECT_EQ(merged.iRegul, REGUL_NONE);
  EXPECT_EQ(merged.iFltr, 0.0f);
  // The eight fields that were not named, which together with the three above make up the set.
  for (auto field : {&regSettings_float::iW, &regSettings_float::iTvz, &regSettings_float::iTi,
                     &regSettings_float::iTd, &regSettings_float::iN, &regSettings_float::iBeta,
                     &regSettings_float::iAwindup, &regSettings_float::iHyst})
    EXPECT_EQ(merged.*field, board.*field);
}

// Ti and the hysteresis share one place in the image, and the type decides which of them is sent.
// The example set holds both, Ti 2 and hysteresis 0.5, so changing only the type swaps which one
// survives and which reads 0.
TEST(SettingsWords, TheImageCarriesTiOrTheHysteresis) {
  regSettings_float s = psdAsSent();
  EXPECT_EQ(asTheImageCarries(s).iTi, 2.0f);
  EXPECT_EQ(asTheImageCarries(s).iHyst, 0.0f);
  s.iRegul = REGUL_ONOFF;
  EXPECT_EQ(asTheImageCarries(s).iTi, 0.0f);
  EXPECT_EQ(asTheImageCarries(s).iHyst, 0.5f);
}

TEST(SettingsWords, FieldsNotGivenKeepTheEmptyFormsValues) {
  const regSettings_float s = read({"W=1"});
  EXPECT_EQ(s.iW, 1.0f);
  EXPECT_EQ(s.iRegul, REGUL_NONE);
  EXPECT_EQ(s.iFltr, -1.0f);  // no entry selected; sent as filter 1
  for (float v : {s.iTvz, s.iK, s.iTi, s.iTd, s.iN, s.iBeta, s.iAwindup, s.iHyst})
    EXPECT_EQ(v, 0.0f);
  // An empty filter means no selection, -1, and not 0, which is a filter that can be chosen.
  EXPECT_EQ(read({"type=", "filter="}).iFltr, -1.0f);
}

// Names and type words match in any case, as "w", "TVZ" and "On-Off" show.
TEST(SettingsWords, EveryNameReachesItsField) {
  const regSettings_float s = read({"w=1", "TVZ=0.1", "type=psd", "K=1.5", "Ti=2", "Td=0.5", "N=10",
                                    "Beta=1", "Awindup=0.75", "filter=2", "Hyst=0.5"});
  EXPECT_EQ(s.iW, 1.0f);
  EXPECT_EQ(s.iTvz, 0.1f);
  EXPECT_EQ(s.iRegul, REGUL_PSD);
  EXPECT_EQ(s.iK, 1.5f);
  EXPECT_EQ(s.iTi, 2.0f);
  EXPECT_EQ(s.iTd, 0.5f);
  EXPECT_EQ(s.iN, 10.0f);
  EXPECT_EQ(s.iBeta, 1.0f);
  EXPECT_EQ(s.iAwindup, 0.75f);
  EXPECT_EQ(s.iFltr, 2.0f);
  EXPECT_EQ(s.iHyst, 0.5f);
  EXPECT_EQ(read({"type=BPSD"}).iRegul, REGUL_BPSD);
  EXPECT_EQ(read({"type=On-Off"}).iRegul, REGUL_ONOFF);
  EXPECT_EQ(read({"filter=0"}).iFltr, 0.0f);
}

TEST(SettingsOutput, JsonHasTheKeysInOrderOnOneLine) {
  // The formatter prints the set as it stands, so Ti and Hyst both appear; leaving out what the
  // image does not carry is the work of asTheImageCarries. Tvz is 26/256, which has the exact
  // decimal form 0.1015625.
  EXPECT_EQ(formatSettingsJson(psdAsSent()),
            "{\"W\":1,\"Tvz\":0.1015625,\"type\":\"PSD\",\"K\":1.5,\"Ti\":2,\"Td\":0.5,\"N\":10,"
            "\"Beta\":1,\"Awindup\":0,\"filter\":2,\"Hyst\":0.5}\n");
  regSettings_float none = psdAsSent();
  none.iRegul = REGUL_NONE;
  // JSON has no NaN, so the number must become null for the line to stay parseable.
  none.iK = NAN;
  const std::string json = formatSettingsJson(none);
  EXPECT_NE(json.find("\"type\":null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"K\":null"), std::string::npos) << json;
}

// Zero and below have no name, and a value past the last known type still reads as ON-OFF.
TEST(SettingsOutput, TypeIsNamedAsTheFormShowsIt) {
  EXPECT_EQ(regulName(0), nullptr);
  EXPECT_EQ(regulName(-3), nullptr);
  EXPECT_STREQ(regulName(1), "PSD");
  EXPECT_STREQ(regulName(2), "BPSD");
  EXPECT_STREQ(regulName(3), "ON-OFF");
  EXPECT_STREQ(regulName(4), "ON-OFF");
}

TEST(SettingsOutput, NumbersReadBackAsTheSameFloat) {
  // The values include quotients with no exact binary form and some near the ends of the float
  // range, where too few digits would read back as a neighbouring float.
  for (float v : {0.1f, 1.0f / 170.0f, 2040 / 170.0f, -17 / 170.0f, 15.99609375f, 1e-7f, 3e38f,
                  0.09375f, 1023.015625f}) {
    const std::string text = shortestFloat(v);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
  }
  // The float nearest 0.1 is really about 0.10000000149, but "0.1" already reads back as it, so no
  // more digits are printed.
  EXPECT_EQ(shortestFloat(0.1f), "0.1");
  EXPECT_EQ(shortestFloat(63.0f), "63");
}

TEST(SettingsOutput, TextLinesReadBackThroughSet) {
  regSettings_float s = psdAsSent();
  // -17/170 rounds to the same float as -0.1, hence the short text expected below.
  s.iW = -17 / 170.0f;
  s.iRegul = REGUL_ONOFF;
  std::istringstream lines(formatSettingsText(s));
  std::vector<std::string> words;
  // Each printed line is passed on whole as one word, so the text output must stay in set's
  // NAME=VALUE form, with no padding or units.
  for (std::string line; std::getline(lines, line);) words.push_back(line);
  ASSERT_EQ(words.size(), 11u);
  EXPECT_EQ(words[0], "W=-0.1");
  EXPECT_EQ(words[2], "type=ON-OFF");
  const regSettings_float back = read(words);
  EXPECT_EQ(back.iW, s.iW);
  EXPECT_EQ(back.iTvz, s.iTvz);
  EXPECT_EQ(back.iRegul, s.iRegul);
  EXPECT_EQ(back.iFltr, s.iFltr);
  EXPECT_EQ(back.iHyst, s.iHyst);
}

TEST(Progress, BarFillsWithTheSamplesReceived) {
  EXPECT_EQ(progressLine(0, 200), "[" + std::string(kBarWidth, '-') + "]    0/200 samples");
  EXPECT_EQ(progressLine(100, 200), "[" + std::string(kBarWidth / 2, '#') +
                                        std::string(kBarWidth / 2, '-') + "]  100/200 samples");
  // More samples than expected fill the bar but never lengthen it, while the count still shows the
  // true 250. The count is right-aligned, so the line keeps its length as the number grows.
  EXPECT_EQ(progressLine(250, 200), "[" + std::string(kBarWidth, '#') + "]  250/200 samples");
}

}  // namespace
}  // namespace kestrion::cli
