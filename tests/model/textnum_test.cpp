// The core's number text against the C library's own "%f", "%u", "%g" and
// "%f" in the "C" locale, then unchanged under a decimal-comma locale.
#include "model/textnum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/comma_locale.h"

namespace kestrion {
namespace {

// The core's text follows glibc's scanf and printf; the Windows C runtime
// differs at the edges (hex floats without digits, out-of-range %u, the sign
// of NaN), so comparing with it there tells nothing.
#ifdef _WIN32
#define SKIP_WITH_WINDOWS_CRT() GTEST_SKIP() << "the Windows C runtime's scanf and printf differ"
#else
// Expands to an expression that does nothing, so the call with its semicolon is still a complete
// statement where the tests do run.
#define SKIP_WITH_WINDOWS_CRT() static_cast<void>(0)
#endif

// Compares the core's number readers and printers with sscanf and snprintf, which serve as the
// reference while the program runs in the "C" locale. The tables of texts and values feed loops
// that put each item through both sides and demand the same result, the same value and, for
// floats, the same bits. The whole-text readers share the float table but must also refuse
// trailing characters. The last test switches to a decimal-comma locale, where the C library can
// no longer be the reference, and so compares with literals.
const char* const kFloatTexts[] = {"1.5",
                                   "  -1.5x",
                                   "+2",
                                   "12abc",
                                   "1,5",
                                   ".5",
                                   "5.",
                                   ".",
                                   "-.",
                                   "",
                                   "   ",
                                   "abc",
                                   "+",
                                   "-",
                                   "1e",
                                   "1e+",
                                   "1.5e-",
                                   "1e+5e",
                                   "1E2",
                                   "1.e1",
                                   ".e1",
                                   "e5",
                                   "-0",
                                   "007",
                                   "\t\n\v\f\r 2",
                                   "1e5000",
                                   "1e-50",
                                   "1e-40",
                                   "1e-45",
                                   "1e99999999999999999999",
                                   "1e-99999999999999999999",
                                   "3.4028235e38",
                                   "3.4028236e38",
                                   "3.40282356779733661637539395458142568448e38",
                                   "1.17549435e-38",
                                   "0.000000000000000000000000000000000000000000000000000000001e20",
                                   "123456789012345678901234567890",
                                   "0x",
                                   "0x.",
                                   "0x.p1",
                                   "0xp1",
                                   "-0x.",
                                   "0x1.",
                                   "0x1.p",
                                   "0x.8",
                                   "0x.8p1",
                                   "0x1p",
                                   "0x1p+",
                                   "0x1.8p1",
                                   "0X1P-2q",
                                   "0xAbC.dEp-3",
                                   "0x1g",
                                   "00x1",
                                   "0xg",
                                   "0x1p-150",
                                   "0x1p-149",
                                   "0x1p128",
                                   "0x1p99999999999999999999",
                                   "0x0.0000001p-120",
                                   "0x1e+",
                                   "inf",
                                   "-inf",
                                   "INF",
                                   "infx",
                                   "in",
                                   "infi",
                                   "infin",
                                   "infinit",
                                   "infinity",
                                   "-InFiNiTy",
                                   "infinityx",
                                   "nan",
                                   "-nan",
                                   "NaN",
                                   "nan(123)",
                                   "nanx",
                                   "na",
                                   "  +inf",
                                   "i",
                                   "n"};

// Hexadecimal form shows a float exactly, so two values that differ in the last bit do not look
// alike in a failure message.
std::string show(float f) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", f);
  return text;
}

TEST(TextNum, ScanFloatAgreesWithScanfInTheCLocale) {
  SKIP_WITH_WINDOWS_CRT();
  // The table includes the rounding edges of float. 0x1p-149 is the smallest positive float;
  // 0x1p-150 lies halfway between it and 0 and rounds to the even neighbour, 0. Likewise
  // 3.4028235677…e38 lies halfway between the largest float and 2^128 and becomes infinity, while
  // 3.4028235e38 stays finite.
  for (const char* text : kFloatTexts) {
    // Both sides start from the same marker, so the bit comparison also covers texts without a
    // number: a scanFloat that wrote something before returning false would differ from scanf,
    // which leaves its variable alone.
    float expected = -7.0f;
    float actual = -7.0f;
    // sscanf returns 0 when nothing matches and EOF when the input ends first, as for an empty
    // text; comparing with 1 turns both into "not found".
    const bool expectedFound = std::sscanf(text, "%f", &expected) == 1;
    EXPECT_EQ(scanFloat(text, &actual), expectedFound) << '"' << text << '"';
    // Bit for bit: NaN's sign and the sign of zero count too.
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
        << '"' << text << "\" gives " << show(actual) << ", scanf " << show(expected);
  }
}

TEST(TextNum, ScanUnsignedAgreesWithScanfInTheCLocale) {
  SKIP_WITH_WINDOWS_CRT();
  const char* const texts[] = {"12",
                               "12,7",
                               " 7",
                               "+5",
                               "-5",
                               "-",
                               "+",
                               "",
                               "x1",
                               "0x10",
                               "-0",
                               "007",
                               "4294967295",
                               "4294967296",
                               "-4294967295",
                               "18446744073709551615",
                               "18446744073709551616",
                               "99999999999999999999",
                               "-99999999999999999999",
                               "\t42z"};
  // A minus sign is accepted and wraps: with a 32-bit unsigned, "-5" gives 4294967291. Where long
  // has 64 bits, glibc converts at that width and keeps the low half, so "4294967296" gives 0, and
  // texts past 64 bits saturate first and give 4294967295. "0x10" stops at the x and gives 0.
  for (const char* text : texts) {
    unsigned expected = 7;
    unsigned actual = 7;
    const bool expectedFound = std::sscanf(text, "%u", &expected) == 1;
    EXPECT_EQ(scanUnsigned(text, &actual), expectedFound) << '"' << text << '"';
    EXPECT_EQ(actual, expected) << '"' << text << '"';
  }
}

// A whole-text reader takes a text exactly when scanf's number ends at its
// end, with the same value.
TEST(TextNum, WholeReadersTakeOnlyTextsThatAreOneNumber) {
  SKIP_WITH_WINDOWS_CRT();
  for (const char* text : kFloatTexts) {
    float expected = -7.0f, actual = -7.0f;
    int used = -1;
    // %n stores how many characters were consumed and does not add to the return value. Leading
    // blanks are counted, so "  +inf" is a whole number; "  -1.5x" uses 6 of its 7 characters and
    // is not. The marker −1 stays if the conversion fails before %n.
    const bool whole = std::sscanf(text, "%f%n", &expected, &used) == 1 &&
                       used == static_cast<int>(std::strlen(text));
    EXPECT_EQ(readWholeFloat(text, &actual), whole) << '"' << text << '"';
    // Compared as bytes because NaN is unequal to itself and −0 equals 0 under ==.
    if (whole) EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0) << '"' << text << '"';
    if (!whole) EXPECT_EQ(actual, -7.0f) << '"' << text << "\" is left alone";
  }
  // A blank is allowed in front but not behind: " 7" is taken, "5 " is refused because %n stops
  // after the digit.
  for (const char* text : {"12", "12,7", " 7", "+5", "-5", "007", "42z", "", "4294967296", "5 "}) {
    unsigned expected = 7, actual = 7;
    int used = -1;
    const bool whole = std::sscanf(text, "%u%n", &expected, &used) == 1 &&
                       used == static_cast<int>(std::strlen(text));
    EXPECT_EQ(readWholeUnsigned(text, &actual), whole) << '"' << text << '"';
    // sscanf stores 12 for "12,7" although the text is not whole, so a refused text is checked
    // against the marker and not against expected.
    EXPECT_EQ(actual, whole ? expected : 7u) << '"' << text << '"';
  }
}

// Several values sit where %g changes form. It uses an exponent below 1e-4 and from 1e6 on, judged
// after rounding to six digits: 1e-4 prints as 0.0001, 1e-5 as 1e-05, and 999999.5 rounds up to
// 1e+06. Signed zeros, both infinities, NaN and the smallest subnormal cover the special cases.
const double kValues[] = {0.0,
                          -0.0,
                          1.5,
                          -1.5,
                          0.1,
                          1e-5,
                          1e-4,
                          123456.0,
                          1234567.0,
                          1e15,
                          1e300,
                          -1e-300,
                          5e-324,
                          1.0 / 3,
                          2.5,
                          0.0000015,
                          999999.5,
                          9999995.0,
                          12.047059,
                          -12.041177,
                          INFINITY,
                          -INFINITY,
                          NAN,
                          -NAN,
                          3.4028234663852886e38,
                          1.7976931348623157e308};

TEST(TextNum, PrintersAgreeWithPrintfInTheCLocale) {
  SKIP_WITH_WINDOWS_CRT();
  for (double v : kValues) {
    // The largest double needs 309 digits before the point under %f, 316 characters in all, so
    // both buffers must stay larger than that.
    char expected[400];
    char actual[400];
    std::snprintf(expected, sizeof expected, "%g", v);
    EXPECT_EQ(formatG(actual, sizeof actual, v), static_cast<int>(std::strlen(expected)));
    EXPECT_STREQ(actual, expected);
    std::snprintf(expected, sizeof expected, "%f", v);
    EXPECT_EQ(formatF(actual, sizeof actual, v), static_cast<int>(std::strlen(expected)));
    EXPECT_STREQ(actual, expected);
  }
}

TEST(TextNum, PrintersCutToTheBufferLikeSnprintf) {
  char buf[6] = "xxxxx";
  // The full text "-12.500000" has 10 characters. The return value is that length, while the
  // buffer takes the first five and the terminator.
  EXPECT_EQ(formatF(buf, sizeof buf, -12.5), 10);
  EXPECT_STREQ(buf, "-12.5");
  // A size of 1 leaves room for the terminator alone, yet the result still counts the "3".
  EXPECT_EQ(formatG(buf, 1, 3.0), 1);
  EXPECT_STREQ(buf, "");
  // With size 0 nothing may be written, so a null buffer is allowed and the call only measures
  // "1e-07".
  EXPECT_EQ(formatG(nullptr, 0, 1e-7), 5);
}

TEST(TextNum, DecimalCommaLocaleChangesNothing) {
  test::CommaLocale comma;
  // If no such locale could be set for the C library, the probe is skipped but the checks below
  // still run.
  if (comma.cLibrarySwitched()) {
    // The C library now reads and writes commas; the core must not.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 1.5);
    ASSERT_STREQ(probe, "1,5");
  }
  float f = 0;
  EXPECT_TRUE(scanFloat("1.5", &f));
  EXPECT_EQ(f, 1.5f);
  // The comma ends the number even in this locale, so the text still counts as found, with the
  // value 1.
  EXPECT_TRUE(scanFloat("1,5", &f));
  EXPECT_EQ(f, 1.0f);
  EXPECT_TRUE(scanFloat("0x1.8p1", &f));
  EXPECT_EQ(f, 3.0f);
  unsigned u = 0;
  // The point is not taken as a thousands separator: reading stops there and gives 1, not 1000.
  EXPECT_TRUE(scanUnsigned("1.000", &u));
  EXPECT_EQ(u, 1u);
  char buf[32];
  formatG(buf, sizeof buf, 1234.5);
  EXPECT_STREQ(buf, "1234.5");
  formatF(buf, sizeof buf, -12.041177);
  EXPECT_STREQ(buf, "-12.041177");
}

}  // namespace
}  // namespace kestrion
