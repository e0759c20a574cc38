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

#include "common/temp_dir.h"
#include "file_size_limit.h"
#include "linux/export_files.h"
#include "model/measurement_store.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrevious = "previous export\n";

// Acts as an ordinary user while alive: as root every permission check
// passes, so read-only files and folders would test nothing.
class Unprivileged {
 public:
  Unprivileged() {
    if (geteuid() != 0) return;
    dropped_ = setegid(65534) == 0 && seteuid(65534) == 0;
    failed_ = !dropped_;
  }
  ~Unprivileged() {
    if (dropped_) {
      (void)!seteuid(0);
      (void)!setegid(0);
    }
  }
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

  void fill(int samples) {
    MeasData buffer[MEAS_BUFF_LEN] = {};
    for (int i = 0; i < samples; ++i)
      buffer[i] = MeasData{4095, static_cast<uint8_t>(i), 0, -170, false, true};
    store.UiStoMeasData(buffer);
  }
  void writePrevious(mode_t mode) {
    std::ofstream(target, std::ios::binary) << kPrevious;
    chmod(target.c_str(), mode);
  }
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

  const test::TempDir dir{"export"};
  const fs::path folder = dir.path();
  std::string target;
  MeasurementStore store;
  PosixExportFiles files;
};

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
  umask(old);
  ASSERT_TRUE(ok);
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(PosixExport, AFolderAsTargetFailsAndLeavesNoTemporary) {
  fs::create_directory(target);
  EXPECT_FALSE(exported());
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(entries(), std::set<std::string>{"Ht.txt"});
}

TEST_F(PosixExport, AReadOnlyTargetIsLeftAsItWas) {
  writePrevious(0444);
  Unprivileged user;
  if (user.failed()) GTEST_SKIP() << "cannot drop root privileges";
  EXPECT_FALSE(exported());
  EXPECT_EQ(contents(target), kPrevious);
  EXPECT_EQ(entries(), std::set<std::string>{"Ht.txt"});
}

TEST_F(PosixExport, AReadOnlyFolderKeepsEvenAWritableFile) {
  // Writing the file in place would empty it first: a failure half-way
  // through would leave neither the old export nor the new one.
  writePrevious(0666);
  chmod(folder.c_str(), 0555);
  Unprivileged user;
  if (user.failed()) GTEST_SKIP() << "cannot drop root privileges";
  EXPECT_FALSE(exported());
  EXPECT_EQ(contents(target), kPrevious);
  EXPECT_EQ(entries(), std::set<std::string>{"Ht.txt"});
}

TEST_F(PosixExport, ALinkIsFollowedToAnotherFolderAndStaysALink) {
  const fs::path other = folder / "other";
  fs::create_directory(other);
  const std::string real = (other / "Ht.txt").string();
  std::ofstream(real) << kPrevious;
  chmod(real.c_str(), 0600);
  fs::create_symlink("other/Ht.txt", target);  // relative to the link's folder
  ASSERT_TRUE(exported());
  EXPECT_EQ(fs::read_symlink(target), "other/Ht.txt");
  EXPECT_TRUE(looksLikeExport(contents(real)));
  struct stat st;
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(fs::directory_iterator(other)->path().filename(), "Ht.txt");
  EXPECT_EQ(entries(), (std::set<std::string>{"Ht.txt", "other"}));
}

TEST_F(PosixExport, ALinkToAFileNotYetWrittenMakesItAndALoopFails) {
  fs::create_symlink("made.txt", target);
  ASSERT_TRUE(exported());
  EXPECT_TRUE(looksLikeExport(contents((folder / "made.txt").string())));
  EXPECT_TRUE(fs::is_symlink(target));

  const std::string loop = (folder / "loop").string();
  fs::create_symlink("loop", loop);
  EXPECT_FALSE(store.doExportDataFile(loop.c_str(), files));
  EXPECT_EQ(entries(), (std::set<std::string>{"Ht.txt", "loop", "made.txt"}));
}

// A FIFO without a reader would keep the writer (the window's UI thread)
// waiting for ever: it is refused at once, and stays a FIFO.
TEST_F(PosixExport, AFifoIsRefusedWithoutWaiting) {
  const std::string fifo = (folder / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(files.isWrittenInPlace(fifo.c_str()));
  EXPECT_FALSE(store.doExportDataFile(fifo.c_str(), files));
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(entries(), std::set<std::string>{"pipe"});
}

// What a reader is told about a name before it opens it: links followed
// (in either mode), and only a regular file is one to open.
TEST_F(PosixExport, KindOfTellsAPlainFileFromWhatMustNotBeOpened) {
  writePrevious(0644);
  fs::create_directory(folder / "sub");
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  fs::create_symlink("Ht.txt", folder / "link");
  fs::create_symlink("gone.txt", folder / "dangling");
  fs::create_symlink("pipe", folder / "to-pipe");
  fs::create_symlink("loop", folder / "loop");
  const struct {
    std::string path;
    PathKind kind;
  } cases[] = {
      {target, PathKind::PlainFile},
      {(folder / "link").string(), PathKind::PlainFile},
      {(folder / "none.txt").string(), PathKind::Missing},
      {(folder / "dangling").string(), PathKind::Missing},
      {target + "/inside", PathKind::Missing},
      {(folder / "sub").string(), PathKind::NotAFile},
      {(folder / "pipe").string(), PathKind::NotAFile},
      {(folder / "to-pipe").string(), PathKind::NotAFile},
      {"/dev/null", PathKind::NotAFile},
      {(folder / "loop").string(), PathKind::Unknown},
  };
  PosixExportFiles own(PosixExportFiles::Links::Refused);
  for (const auto& c : cases) {
    EXPECT_EQ(files.kindOf(c.path.c_str()), c.kind) << c.path;
    EXPECT_EQ(own.kindOf(c.path.c_str()), c.kind) << c.path;
  }
}

// A file the program keeps for itself is never written through a link: the
// link gets no temporary (ELOOP) and what it leads to keeps its bytes.
TEST_F(PosixExport, WithLinksRefusedALinkIsNotWrittenThrough) {
  PosixExportFiles own(PosixExportFiles::Links::Refused);
  writePrevious(0644);
  const std::string link = (folder / "link").string();
  fs::create_symlink("Ht.txt", link);
  int error = 0;
  EXPECT_FALSE(store.doExportDataFile(link.c_str(), own, &error));
  EXPECT_EQ(error, ELOOP);
  EXPECT_EQ(contents(target), kPrevious);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(own.isWrittenInPlace("/dev/null"));
  EXPECT_TRUE(store.doExportDataFile(target.c_str(), own)) << "a plain file is written";
  EXPECT_TRUE(looksLikeExport(contents(target)));
  EXPECT_EQ(entries(), (std::set<std::string>{"Ht.txt", "link"}));
}

TEST_F(PosixExport, ANameOf250CharactersGetsATemporary) {
  target = (folder / std::string(250, 'n')).string();
  ASSERT_TRUE(exported());
  EXPECT_TRUE(looksLikeExport(contents(target)));
  EXPECT_EQ(entries(), std::set<std::string>{std::string(250, 'n')});
}

// A full disk under each kind of target that once fell back to writing in
// place: the previous export must survive byte for byte, and no temporary
// may be left.
enum class Target { Plain, Link, LongName, ReadOnly };
enum class Disk { SizeLimit, SmallTmpfs };
struct FullDiskCase {
  const char* name;
  Target target;
  Disk disk;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
  *os << c.name;
}

class FullDisk : public PosixExport, public ::testing::WithParamInterface<FullDiskCase> {
 protected:
  void TearDown() override {
    if (mounted) umount2(disk.c_str(), MNT_DETACH);
    PosixExport::TearDown();
  }
  // Puts the previous export under the case's kind of name in `disk`, and
  // points `target` at it.
  void placePrevious() {
    const fs::path real = disk / "Ht.txt";
    target = real.string();
    switch (GetParam().target) {
      case Target::Plain:
        writePrevious(0644);
        break;
      case Target::Link:
        writePrevious(0644);
        target = (disk / "link.txt").string();
        fs::create_symlink("Ht.txt", target);
        break;
      case Target::LongName:
        target = (disk / std::string(250, 'n')).string();
        writePrevious(0644);
        break;
      case Target::ReadOnly:
        writePrevious(0444);
        break;
    }
  }
  std::set<std::string> diskEntries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(disk)) names.insert(e.path().filename());
    return names;
  }

  fs::path disk = folder / "disk";
  bool mounted = false;
};

TEST_P(FullDisk, KeepsThePreviousFileAndLeavesNoTemporary) {
  fs::create_directory(disk);
  if (GetParam().disk == Disk::SmallTmpfs) {
    mounted = mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8k") == 0;
    if (!mounted) GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
  }
  fill(255);  // about 13 kB
  placePrevious();
  const std::set<std::string> before = diskEntries();
  bool ok = true;
  if (GetParam().disk == Disk::SizeLimit) {
    const test::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.set());
    ok = exported();
  } else {
    ok = exported();
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(contents(target), kPrevious);
  EXPECT_EQ(diskEntries(), before);
  if (GetParam().target == Target::Link) {
    EXPECT_TRUE(fs::is_symlink(target));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Export, FullDisk,
    ::testing::Values(FullDiskCase{"PlainSizeLimit", Target::Plain, Disk::SizeLimit},
                      FullDiskCase{"LinkSizeLimit", Target::Link, Disk::SizeLimit},
                      FullDiskCase{"LongNameSizeLimit", Target::LongName, Disk::SizeLimit},
                      FullDiskCase{"ReadOnlySizeLimit", Target::ReadOnly, Disk::SizeLimit},
                      FullDiskCase{"PlainTmpfs", Target::Plain, Disk::SmallTmpfs},
                      FullDiskCase{"LinkTmpfs", Target::Link, Disk::SmallTmpfs},
                      FullDiskCase{"LongNameTmpfs", Target::LongName, Disk::SmallTmpfs},
                      FullDiskCase{"ReadOnlyTmpfs", Target::ReadOnly, Disk::SmallTmpfs}),
    [](const ::testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; });

TEST_F(PosixExport, ACommitPutsTheBytesOutOrSaysItCouldNot) {
  std::FILE* file = std::fopen(target.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs(kPrevious, file);
  EXPECT_TRUE(files.commit(file));
  EXPECT_EQ(contents(target), kPrevious) << "on the file before the close";
  std::fclose(file);

  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  std::fputs(kPrevious, full);
  EXPECT_FALSE(files.commit(full));
  std::fclose(full);
}

TEST_F(PosixExport, ADeviceTargetIsWrittenInPlaceAndNotReplaced) {
  EXPECT_TRUE(files.isWrittenInPlace("/dev/full"));
  EXPECT_FALSE(store.doExportDataFile("/dev/full", files));
  EXPECT_TRUE(store.doExportDataFile("/dev/null", files));
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
}  // namespace kestrion
