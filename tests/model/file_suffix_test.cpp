// File name endings: the kind a name asks for, and a name beside another.
#include "model/file_suffix.h"

#include <gtest/gtest.h>

namespace kestrion {
namespace {

TEST(FileSuffix, EndingsInAnyCase) {
  EXPECT_TRUE(endsWithNoCase("Ht.PNG", ".png"));
  EXPECT_TRUE(endsWithNoCase("a.b.svg", ".svg"));
  EXPECT_FALSE(endsWithNoCase("png", ".png"));
  EXPECT_FALSE(endsWithNoCase("Ht.png.txt", ".png"));
  EXPECT_FALSE(endsWithNoCase(nullptr, ".png"));
}

TEST(FileSuffix, ThePlotsNameBesideTheExports) {
  struct Case {
    const char* path;
    const char* expected;
  };
  for (Case c : {Case{"Ht.txt", "Ht.png"}, Case{"Ht", "Ht.png"}, Case{"runs.d/Ht", "runs.d/Ht.png"},
                 Case{"C:\\lab.1\\Ht.txt", "C:\\lab.1\\Ht.png"}, Case{".txt", ".txt.png"},
                 Case{"a.b.txt", "a.b.png"}, Case{"", ".png"}})
    EXPECT_EQ(withExtension(c.path, ".png"), c.expected) << c.path;
}

}  // namespace
}  // namespace kestrion
