// The session's text: values that need quoting or escapes come back as
// they were, a store in the toolkit's layout (sections, quotes) reads, and
// what is too large, foreign or malformed is refused with its reason.
#include "model/session_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrion {
namespace {

// The name becomes the test's suffix, so it may hold only characters valid in an identifier.
struct Value {
  const char* name;
  std::string text;
};

// googletest finds this overload through the argument's namespace; printing the name keeps control
// bytes and line breaks out of the test output.
void PrintTo(const Value& v, std::ostream* os) {
  *os << v.name;
}

class SessionValue : public ::testing::TestWithParam<Value> {};

// Each text is stored under a section key and a plain one, with port beside them to show that
// quoting or escapes do not run into a neighbour. sessionText adds the format line itself, without
// which the parser would answer Foreign.
TEST_P(SessionValue, ComesBackAsItWas) {
  const std::string& text = GetParam().text;
  for (const char* lineEnd : {"\n", "\r\n"}) {
    const std::string written =
        sessionText({{"port", "COM5"}, {"form/K", text}, {"file", text}}, lineEnd);
    SessionValues read;
    ASSERT_EQ(parseSessionText(written, &read), SessionTextError::None) << written;
    EXPECT_EQ(read["form/K"], text) << written;
    EXPECT_EQ(read["file"], text) << written;
    EXPECT_EQ(read["port"], "COM5") << written;
  }
}

// Several texts look like the store's own syntax. HexAfterEscape is a backslash followed by x41,
// which would read as A if the backslash were not escaped. Control is byte 1 followed by the
// characters 2b, which a hex escape could swallow; its C++ literal is split for the same reason.
INSTANTIATE_TEST_SUITE_P(Texts, SessionValue,
                         ::testing::Values(Value{"Empty", ""}, Value{"DecimalComma", "2,3"},
                                           Value{"Separators", "a;b=c"},
                                           Value{"Quote", "say \"hi\""},
                                           Value{"Backslash", "C:\\runs\\Ht.txt"},
                                           Value{"OuterBlanks", "  1.5 "},
                                           Value{"At", "@Variant(x)"}, Value{"DoubleAt", "@@"},
                                           Value{"LineBreaks", "a\r\nb\tc"},
                                           Value{"Control", std::string("a\x01"
                                                                        "2b")},
                                           Value{"Utf8", "runs/Ht \xc3\xa9t\xc3\xa9.txt"},
                                           Value{"HexAfterEscape", "\\x41"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys under [General] get no prefix, those under [form] become form/K and so on. format stands
// after file here, so it need not come first when read. The escape \x4e2d is one code point, whose
// UTF-8 bytes are e4 b8 ad.
TEST(SessionText, ReadsTheToolkitsLayout) {
  const std::string stored =
      "[General]\r\nfile=Ht.txt\r\nformat=1\r\nport=BRD3\r\n\r\n"
      "; a comment\r\n[form]\r\nK=\"2,3\"\r\nfilter=2\r\n  N = 8  \r\n"
      "name=\\x4e2d\r\n[panel]\r\noverlay=true\r\n";
  SessionValues read;
  ASSERT_EQ(parseSessionText(stored, &read), SessionTextError::None);
  EXPECT_EQ(read["port"], "BRD3");
  EXPECT_EQ(read["form/K"], "2,3");
  EXPECT_EQ(read["form/filter"], "2");
  EXPECT_EQ(read["form/N"], "8");
  EXPECT_EQ(read["form/name"], "\xe4\xb8\xad");
  EXPECT_EQ(read["panel/overlay"], "true");
  EXPECT_EQ(read.count("K"), 0u);
}

TEST(SessionText, KeysBeforeAnySectionAndSlashedKeysRead) {
  SessionValues read;
  ASSERT_EQ(parseSessionText("format=1\nform/filter=3\n", &read), SessionTextError::None);
  EXPECT_EQ(read["form/filter"], "3");
}

// A typed value is dropped without failing the whole text, while a leading @@ stands for one @.
TEST(SessionText, TheToolkitsTypedValuesAreNotTexts) {
  SessionValues read;
  ASSERT_EQ(parseSessionText("format=1\nport=@Invalid()\nfile=@@x\n", &read),
            SessionTextError::None);
  EXPECT_EQ(read.count("port"), 0u);
  EXPECT_EQ(read["file"], "@x");
}

struct Refused {
  const char* name;
  std::string text;
  SessionTextError error;
};

void PrintTo(const Refused& r, std::ostream* os) {
  *os << r.name;
}

class RefusedText : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedText, IsRefusedAndFillsNothing) {
  // The entry set beforehand shows that a refusal neither adds to the caller's values nor clears
  // them.
  SessionValues read{{"kept", "as it was"}};
  EXPECT_EQ(parseSessionText(GetParam().text, &read), GetParam().error);
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(read, (SessionValues{{"kept", "as it was"}}));
}

// Foreign covers texts without format=1 outside a section; the Malformed ones carry it and fail on
// a later line. The binary text needs an explicit length because it holds zero bytes. In
// OneByteTooLarge the format line takes 9 bytes and port= takes 5, so kMaxSessionBytes − 14
// fillers and the line end come to one byte over the limit.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedText,
    ::testing::Values(Refused{"NoFormat", "[General]\nport=COM9\n", SessionTextError::Foreign},
                      Refused{"OtherFormat", "format=2\nport=COM9\n", SessionTextError::Foreign},
                      Refused{"FormatInASection", "[form]\nformat=1\n", SessionTextError::Foreign},
                      Refused{"Empty", "", SessionTextError::Foreign},
                      Refused{"Binary",
                              std::string("\x7f"
                                          "ELF\x02\x01\x01\0\0port=COM9\n\xff\xfe",
                                          20),
                              SessionTextError::Foreign},
                      Refused{"LineWithoutValue", "format=1\nport COM9\n",
                              SessionTextError::Malformed},
                      Refused{"EmptyKey", "format=1\n=COM9\n", SessionTextError::Malformed},
                      Refused{"OneByteTooLarge",
                              "format=1\nport=" + std::string(kMaxSessionBytes - 14, 'x') + "\n",
                              SessionTextError::TooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionText, TheLargestStoreStillReads) {
  // 9 + 5 + (kMaxSessionBytes − 15) + 1 is exactly the limit, which is still accepted.
  const std::string text = "format=1\nport=" + std::string(kMaxSessionBytes - 15, 'x') + "\n";
  ASSERT_EQ(text.size(), kMaxSessionBytes);
  SessionValues read;
  EXPECT_EQ(parseSessionText(text, &read), SessionTextError::None);
}

TEST(SessionText, FormatComesFirstAndSectionsFollow) {
  // form/N comes after panel/scale in the input but is written beside form/K, so each section
  // appears once.
  EXPECT_EQ(sessionText(
                {{"form/K", "1"}, {"port", "SIM"}, {"panel/scale", "true"}, {"form/N", "8"}}, "\n"),
            "[General]\nformat=1\nport=SIM\n\n[form]\nK=1\nN=8\n\n[panel]\nscale=true\n");
}

}  // namespace
}  // namespace kestrion
