// UTF-8 to UTF-16 for the wide Win32 calls: the report's "V·s²" and "±"
// must reach DrawTextW as the characters they are.
#include "win32/wide_text.h"

#include <gtest/gtest.h>

namespace kestrion {
namespace {

TEST(WideText, Utf8BecomesTheSameCharacters) {
  EXPECT_EQ(wideOfUtf8("ITAE 0.699 V\u00b7s\u00b2"), L"ITAE 0.699 V\u00b7s\u00b2");
  EXPECT_EQ(wideOfUtf8("\u00b112 V \u2014"), L"\u00b112 V \u2014");
  EXPECT_EQ(wideOfUtf8(""), L"");
  EXPECT_EQ(wideOfUtf8(nullptr), L"");
  EXPECT_EQ(wideOfUtf8("run\xff.txt"), L"run\ufffd.txt");
}

}  // namespace
}  // namespace kestrion
