// Typed port names and the devices they open; the per-user alias folder.
#include "linux/port_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/temp_dir.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

// Checks how a typed port name becomes a device path and when a board alias is believed. Each test
// has a temporary folder of its own, but the alias folder below it does not exist until
// prepareAliasFolder() or BoardAlias::create() makes it. A BoardAlias object plays the live board
// that holds its name, while links made by hand play those that no board holds. devicePathFor()
// answers a refusal with an empty string and, when asked, a PortProblem, which portProblemText()
// puts into words.
class AliasFolder : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.made()); }

  const test::TempDir dir{"names"};
  // Members are initialised in the order declared, and each of these two is built from the one
  // before it, so the order must stay.
  const std::string base = dir.string();
  const std::string folder = base + "/aliases";
};

// COM numbers start at 1 and ttyS numbers at 0, so COM10 is /dev/ttyS9. The alias folder is never
// made here: these names do not need it.
TEST_F(AliasFolder, MapsTheUsualNamesToTheirDevices) {
  const struct {
    const char* typed;
    const char* device;
  } cases[] = {
      {"USB0", "/dev/ttyUSB0"},
      {"usb1", "/dev/ttyUSB1"},
      {"ACM0", "/dev/ttyACM0"},
      {"S0", "/dev/ttyS0"},
      {"s12", "/dev/ttyS12"},
      {"COM1", "/dev/ttyS0"},
      {"com3", "/dev/ttyS2"},
      {"COM10", "/dev/ttyS9"},
      {"ttyS4", "/dev/ttyS4"},
      {"ttyUSB0", "/dev/ttyUSB0"},
      // Only the first seven characters count.
      {"ttyUSB01", "/dev/ttyUSB0"},
  };
  for (const auto& c : cases) EXPECT_EQ(devicePathFor(c.typed, folder), c.device) << c.typed;
}

TEST_F(AliasFolder, RefusesPathsAndOddNames) {
  // With a good folder in place, the refusals come from the names themselves: COM0 lies below the
  // first COM port, "tty" and "USB" lack a number, and BRD0 is well formed but has no board.
  ASSERT_TRUE(prepareAliasFolder(folder));
  for (const char* typed :
       {"", "../x", "/dev/x", "a/b", "..", "BRD..", "CO M1", "COM0", "tty", "USB", "BRD0"}) {
    EXPECT_EQ(devicePathFor(typed, folder), "") << '"' << typed << '"';
  }
  EXPECT_EQ(devicePathFor(nullptr, folder), "");
}

TEST_F(AliasFolder, ABoardAliasResolvesUntilRemoved) {
  BoardAlias first;
  ASSERT_TRUE(first.create(folder, "/dev/null"));
  ASSERT_EQ(first.name(), "BRD0");
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The answer is the path of the link, not its target, and a name typed in small letters finds
  // the alias in capitals.
  EXPECT_EQ(devicePathFor("BRD0", folder), folder + "/BRD0");
  EXPECT_EQ(devicePathFor("brd0", folder), folder + "/BRD0");
  BoardAlias second, third;
  ASSERT_TRUE(second.create(folder, "/dev/zero"));
  EXPECT_EQ(second.name(), "BRD1");
  first.remove();
  PortProblem problem = PortProblem::None;
  EXPECT_EQ(devicePathFor("BRD0", folder, &problem), "");
  EXPECT_EQ(problem, PortProblem::NoSuchAlias);
  EXPECT_EQ(devicePathFor("BRD1", folder), folder + "/BRD1");
  // The freed name is the next one handed out.
  ASSERT_TRUE(third.create(folder, "/dev/null"));
  EXPECT_EQ(third.name(), "BRD0");
}

// What a board killed with SIGKILL leaves: its link, and its lock file
// that nobody holds.
void leaveStaleAlias(const std::string& folder, const std::string& pty) {
  // A failing ASSERT in this helper returns only from the helper; the calling test goes on.
  ASSERT_TRUE(prepareAliasFolder(folder));
  ASSERT_EQ(symlink(pty.c_str(), (folder + "/BRD0").c_str()), 0);
  // The lock file holds the same device path as the link. The stream closes at the end of the
  // statement and takes no lock.
  std::ofstream(folder + "/BRD0.lock") << pty;
}

TEST_F(AliasFolder, AStaleBoardAliasIsRefusedAndRemoved) {
  // /dev/null exists and is a character device, so the target gives no reason to refuse; what is
  // missing is a holder of the lock.
  leaveStaleAlias(folder, "/dev/null");  // another program's device, say
  PortProblem problem = PortProblem::None;
  EXPECT_EQ(devicePathFor("BRD0", folder, &problem), "");
  EXPECT_EQ(problem, PortProblem::StaleBoard);
  // Passed in as "brd0", the name appears in the message in capitals.
  EXPECT_EQ(portProblemText(problem, "brd0", folder),
            "No emulated board behind BRD0 (stale name removed).");
  // symlink_status() asks about the link itself, so this checks that the link is gone, whatever it
  // pointed at.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/BRD0")));
  EXPECT_FALSE(fs::exists(folder + "/BRD0.lock"));
}

TEST_F(AliasFolder, ALinkWithoutALockOrMovedByHandIsNotBelieved) {
  ASSERT_TRUE(prepareAliasFolder(folder));
  ASSERT_EQ(symlink("/dev/null", (folder + "/BRD0").c_str()), 0);
  EXPECT_EQ(devicePathFor("BRD0", folder), "");

  BoardAlias board;
  ASSERT_TRUE(board.create(folder, "/dev/null"));
  ASSERT_EQ(board.name(), "BRD0");
  ASSERT_EQ(unlink((folder + "/BRD0").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (folder + "/BRD0").c_str()), 0);
  // The board still holds its lock, but the link now leads to /dev/zero and no longer to the
  // /dev/null it was created with. A held lock alone is not enough.
  EXPECT_EQ(devicePathFor("BRD0", folder), "");
}

TEST_F(AliasFolder, ANewBoardTakesOverAStaleName) {
  leaveStaleAlias(folder, "/dev/zero");  // a pty number reused since
  BoardAlias board;
  ASSERT_TRUE(board.create(folder, "/dev/null"));
  EXPECT_EQ(board.name(), "BRD0");
  // The old link led to /dev/zero, so the name was pointed anew and not merely kept.
  EXPECT_EQ(fs::read_symlink(folder + "/BRD0"), "/dev/null");
  EXPECT_EQ(devicePathFor("BRD0", folder), folder + "/BRD0");
}

TEST_F(AliasFolder, ALiveBoardKeepsItsNameFromAnotherBoard) {
  BoardAlias first, second;
  ASSERT_TRUE(first.create(folder, "/dev/null"));
  ASSERT_TRUE(second.create(folder, "/dev/zero"));
  EXPECT_EQ(first.name(), "BRD0");
  EXPECT_EQ(second.name(), "BRD1");
  EXPECT_EQ(fs::read_symlink(folder + "/BRD0"), "/dev/null");
}

TEST_F(AliasFolder, AnAliasToSomethingThatIsNoDeviceIsNoSerialDevice) {
  const std::string file = base + "/plain.txt";
  std::ofstream(file) << "text";
  BoardAlias board;
  // create() takes a plain file as target; the kind of target is checked only when the name is
  // resolved.
  ASSERT_TRUE(board.create(folder, file));
  PortProblem problem = PortProblem::None;
  EXPECT_EQ(devicePathFor("BRD0", folder, &problem), "");
  EXPECT_EQ(problem, PortProblem::NotASerialDevice);
  EXPECT_EQ(portProblemText(problem, "BRD0", folder), "BRD0 is not a serial device.");
}

TEST_F(AliasFolder, ALinkToTheSameTargetServesAgainOnlyWhenAsked) {
  ASSERT_TRUE(prepareAliasFolder(folder));
  // The last argument allows an existing link to the same target to be reused. `made` tells the
  // caller whether the link is new, and so whether it is the caller's to remove.
  const AliasLink first = linkFirstFreeName(folder, "DEV", "/dev/null", true);
  EXPECT_EQ(first.name, "DEV0");
  EXPECT_TRUE(first.made);
  const AliasLink again = linkFirstFreeName(folder, "DEV", "/dev/null", true);
  EXPECT_EQ(again.name, "DEV0");
  EXPECT_FALSE(again.made) << "not ours to remove";
  // Without reuse DEV0 counts as taken although it has the same target, so the next number is
  // used.
  const AliasLink fresh = linkFirstFreeName(folder, "DEV", "/dev/null", false);
  EXPECT_EQ(fresh.name, "DEV1");
  EXPECT_TRUE(fresh.made);
}

TEST_F(AliasFolder, AliasesInAFolderOthersMayEnterAreNotBelieved) {
  BoardAlias board;
  ASSERT_TRUE(board.create(folder, "/dev/null"));
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  EXPECT_FALSE(aliasFolderIsPrivate(folder));
  PortProblem problem = PortProblem::None;
  EXPECT_EQ(devicePathFor("BRD0", folder, &problem), "");
  EXPECT_EQ(problem, PortProblem::FolderNotPrivate);
  EXPECT_EQ(portProblemText(problem, "BRD0", folder),
            "The alias folder " + folder +
                " is not private: others may enter it (mode 0755; it must be 0700).");
  EXPECT_FALSE(prepareAliasFolder(folder));
  // The fixed names do not depend on the folder.
  EXPECT_EQ(devicePathFor("USB0", folder), "/dev/ttyUSB0");
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
}

TEST_F(AliasFolder, AFolderThatIsASymlinkIsNotBelieved) {
  ASSERT_TRUE(prepareAliasFolder(folder));
  const std::string link = base + "/link";
  ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
  // The folder behind the link is private, so the link is the only reason for the refusal.
  EXPECT_FALSE(aliasFolderIsPrivate(link));
}

TEST(DefaultAliasFolder, FollowsTheRuntimeDirectory) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv() and unsetenv() may invalidate what getenv() returned; afterwards
  // `saved` serves only to tell whether the variable was set.
  const std::string keep = saved != nullptr ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(defaultAliasFolder(), "/run/user/4242/kestrion");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(defaultAliasFolder(), "/tmp/kestrion-" + std::to_string(getuid()));
  if (saved != nullptr) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

}  // namespace
}  // namespace kestrion
