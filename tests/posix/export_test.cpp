// The export on a real file system: the temporary-file route, the in-place
// route, and each way a write can fail, with the previous file kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "UI_store.h"
#include "common/temp_dir.h"
#include "export_files.h"
#include "file_size_limit.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

// The tests export a small measurement store to real paths and then inspect what is left: the
// return value, the bytes, the permissions and the names in the folder. The fixture makes a
// temporary folder and fills the store; a test may then change the target, its mode or the store
// before it calls exported(). Where a write must fail, this short text stands in the target
// beforehand, so that finding it unchanged shows the earlier file survived.
constexpr const char* kPrevious = "previous export\n";

// Acts as an ordinary user while alive: as root every permission check
// passes, so read-only files and folders would test nothing.
class Unprivileged {
 public:
  Unprivileged() {
    if (geteuid() != 0) return;
    // The group goes first: once the effective user is no longer root, changing to an unrelated
    // group would be refused.
    dropped_ = setegid(65534) == 0 && seteuid(65534) == 0;
    failed_ = !dropped_;
  }
  // Restores in the reverse order, so that the group is changed with root's rights again. Tests
  // keep the object local, so this runs before TearDown.
  ~Unprivileged() {
    if (dropped_) {
      (void)!seteuid(0);
      (void)!setegid(0);
    }
  }
  // False also when the process was not root to begin with, since then nothing had to be dropped.
  bool failed() const { return failed_; }

 private:
  bool dropped_ = false;
  bool failed_ = false;
};

class PosixExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.made());
    chmod(folder.c_str(), 0777);  // reachable after dropping privileges
    target = (folder / "Ht.txt").string();
    fill(3);
  }
  void TearDown() override { chmod(folder.c_str(), 0777); }  // for its removal

  // Samples past the given count stay zero. The count must not exceed MEAS_BUFF_LEN, as the loop
  // does not check it.
  void fill(int samples) {
    MeasData buffer[MEAS_BUFF_LEN] = {};
    for (int i = 0; i < samples; ++i)
      buffer[i] = MeasData{4095, static_cast<uint8_t>(i), 0, -170, false, true};
    store.UiStoMeasData(buffer);
  }
  // The mode is set after the temporary stream has closed, so even 0444 does not hinder the
  // writing, and the umask has no say in the result.
  void writePrevious(mode_t mode) {
    std::ofstream(target, std::ios::binary) << kPrevious;
    chmod(target.c_str(), mode);
  }
  // A file that cannot be opened gives an empty string, so a missing target never equals
  // kPrevious.
  std::string contents(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
  }
  bool exported() { return store.doExportDataFile(target.c_str(), files); }

  // Must stay declared before folder, which is initialised from it.
  const test::TempDir dir{"export"};
  const fs::path folder = dir.path();
  std::string target;
  MeasurementStore store;
  PosixExportFiles files;
};

// The row is that of index 2, the last of the three samples from SetUp, so a file cut off after
// its heading does not pass.
bool looksLikeExport(const std::string& text) {
  return text.rfind("#\tExported regulator runtime data\r\n", 0) == 0 &&
         text.find("2.000000\t-1.000000\t-12.041177\t0.000000\t12.047059\r\n") != std::string::npos;
}

TEST_F(PosixExport, ReplacesTheFileKeepingItsPermissionsAndLeavesNoTemporary) {
  writePrevious(0640);
  ASSERT_TRUE(exported());
  EXPECT_TRUE(looksLikeExport(contents(target)));
  EXPECT_EQ(entries(), std::set<std::string>{"Ht.txt"});
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(PosixExport, NewFileGetsTheUmasksPermissions) {
  // Not the usual 022, so that the mask in force is what counts.
  const mode_t old = umask(027);
  const bool ok = exported();
  // The mask belongs to the whole process, so it is put back before an assertion can leave the
  // test.
  umask(old);
  ASSERT_TRUE(ok);
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // 0666 without the bits of 027 leaves 0640.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(PosixExport, WritesThroughASymbolicLinkAndKeepsTheLink) {
  const std::string real = (folder / "real.txt").string();
  std::ofstream(real) << kPrevious;
  fs::create_symlink(real, target);
  ASSERT_TRUE(exported());
  // Renaming a temporary file onto the link's own path would have turned it into a regular file.
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_TRUE(looksLikeExport(contents(real)));
}

TEST_F(PosixExport, AFolderAsTargetFailsAndLeavesNoTemporary) {
  fs::create_directory(target);
  EXPECT_FALSE(exported());
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(entries(), std::set<std::string>{"Ht.txt"});
}

// The folder is 0777, and a rename needs only the folder's permission, so the refusal has to come
// from the target's own mode.
TEST_F(PosixExport, AReadOnlyTargetIsLeftAsItWas) {
  writePrevious(0444);
  Unprivileged user;
  if (user.failed()) GTEST_SKIP() << "cannot drop root privileges";
  EXPECT_FALSE(exported());
  EXPECT_EQ(contents(target), kPrevious);
  EXPECT_EQ(entries(), std::set<std::string>{"Ht.txt"});
}

TEST_F(PosixExport, AReadOnlyFolderWithAWritableFileIsWrittenInPlace) {
  writePrevious(0666);
  chmod(folder.c_str(), 0555);
  Unprivileged user;
  if (user.failed()) GTEST_SKIP() << "cannot drop root privileges";
  ASSERT_TRUE(exported());
  EXPECT_TRUE(looksLikeExport(contents(target)));
  EXPECT_EQ(entries(), std::set<std::string>{"Ht.txt"});

  // Neither route is open here: the folder takes no new entry, and there is no file to write in
  // place.
  const std::string missing = (folder / "new.txt").string();
  EXPECT_FALSE(store.doExportDataFile(missing.c_str(), files));
}

TEST_F(PosixExport, AFullDiskLeavesThePreviousFileAndNoTemporary) {
  // A file size limit makes every write past it fail, as a full disk would.
  fill(255);
  writePrevious(0644);
  bool ok = true;
  {
    // The block ends the limit's life before the results are checked.
    const test::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.set());
    ok = exported();
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(contents(target), kPrevious);
  EXPECT_EQ(entries(), std::set<std::string>{"Ht.txt"});
}

TEST_F(PosixExport, AFullTmpfsLeavesThePreviousFileAndNoTemporary) {
  const fs::path disk = folder / "disk";
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
  fill(255);  // about 13 kB
  target = (disk / "Ht.txt").string();
  writePrevious(0644);
  const bool ok = exported();
  // Everything is read before the unmount, because the files of a tmpfs go with it.
  const std::string kept = contents(target);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(disk)) names.insert(e.path().filename());
  umount2(disk.c_str(), MNT_DETACH);
  EXPECT_FALSE(ok);
  EXPECT_EQ(kept, kPrevious);
  EXPECT_EQ(names, std::set<std::string>{"Ht.txt"});
}

TEST_F(PosixExport, ACommitPutsTheBytesOutOrSaysItCouldNot) {
  std::FILE* file = std::fopen(target.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs(kPrevious, file);
  EXPECT_TRUE(files.commit(file));
  // Read through a second stream while the first is open: bytes still in the first one's buffer
  // would be absent.
  EXPECT_EQ(contents(target), kPrevious) << "on the file before the close";
  std::fclose(file);

  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // This may well succeed, as the text only enters the stream's buffer; the device refuses it when
  // commit pushes it out.
  std::fputs(kPrevious, full);
  EXPECT_FALSE(files.commit(full));
  std::fclose(full);
}

TEST_F(PosixExport, ADeviceTargetIsWrittenInPlaceAndNotReplaced) {
  EXPECT_FALSE(store.doExportDataFile("/dev/full", files));
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  // Still a character device, so no regular file was renamed over it.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
}  // namespace kestrion
