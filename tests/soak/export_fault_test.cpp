// "Export trace" under faults, as the user meets them: the name typed in the
// form, the button clicked. Whatever stops the file being written, the
// window says so, the previous export is as it was and no temporary is left.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "common/temp_dir.h"
#include "linux/file_size_limit.h"
#include "soak_window.h"

namespace kestrion::soak {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrevious = "previous export\n";

struct NullChannel final : MessageChannel {
  bool post(const Message&) override { return false; }
};

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
  return names;
}

class ExportUnderFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.made());
    window.connect(toComm);
    MeasData buffer[MEAS_BUFF_LEN] = {};
    for (int i = 0; i < 255; ++i)
      buffer[i] =
          MeasData{static_cast<uint16_t>(i * 16), static_cast<uint8_t>(i), 2047, 850, false, true};
    window.logic->store.UiStoMeasData(buffer);  // about 13 kB of export
  }
  void TearDown() override {
    if (mounted_) umount2(folder.c_str(), MNT_DETACH);
    chmod(folder.c_str(), 0700);  // for its removal
  }

  void writePrevious() { std::ofstream(folder / "Ht.txt", std::ios::binary) << kPrevious; }
  // Clicks "Export trace" with `name` typed; true when the window told the
  // user the export failed, and nothing else.
  bool exportFailsVisibly(const std::string& name) {
    window.box.shown.clear();
    window.type(ID_FILE_NAME, name);
    window.click(ID_EXPORT);
    return window.box.shown == std::vector<std::string>{TXT_EXPORT_FAILED};
  }
  void expectPreviousKept() {
    EXPECT_EQ(contents(folder / "Ht.txt"), kPrevious);
    EXPECT_EQ(entries(folder), std::set<std::string>{"Ht.txt"});
  }
  // A small tmpfs over the folder, for root, to whom permissions are no
  // obstacle; false when none can be mounted.
  bool mountTmpfs(const char* options) {
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
    return mounted_;
  }
  // Makes the folder read-only for this process, whoever it runs as.
  bool makeFolderReadOnly() {
    if (geteuid() != 0) return chmod(folder.c_str(), 0555) == 0;
    if (!mountTmpfs("size=64k")) return false;
    writePrevious();
    return mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  const test::TempDir dir{"export-fault"};
  const fs::path folder = dir.path();
  NullChannel toComm;
  SoakWindow window;

 private:
  bool mounted_ = false;
};

TEST_F(ExportUnderFaults, AGoodNameIsWrittenSilently) {
  writePrevious();
  window.type(ID_FILE_NAME, (folder / "Ht.txt").string());
  window.click(ID_EXPORT);
  EXPECT_TRUE(window.box.shown.empty());
  EXPECT_NE(contents(folder / "Ht.txt"), kPrevious);
  EXPECT_EQ(entries(folder), std::set<std::string>{"Ht.txt"});
}

TEST_F(ExportUnderFaults, NamesThatCannotBeCreatedAreToldAndChangeNothing) {
  writePrevious();
  const std::string dir = folder.string();
  for (const std::string& name : {std::string(), dir, dir + "/missing/Ht.txt",
                                  dir + "/Ht.txt/inside.txt", dir + "/Ht.txt/"}) {
    EXPECT_TRUE(exportFailsVisibly(name)) << "\"" << name << "\"";
    expectPreviousKept();
  }
}

TEST_F(ExportUnderFaults, ANameLongerThanTheFileSystemTakesIsToldAndChangesNothing) {
  writePrevious();
  // One past the usual limit of a file name, and still inside what the form
  // takes: typed relative to the current folder.
  const fs::path saved = fs::current_path();
  fs::current_path(folder);
  const bool told = exportFailsVisibly(std::string(256, 'x'));
  fs::current_path(saved);
  EXPECT_TRUE(told);
  expectPreviousKept();
}

TEST_F(ExportUnderFaults, AReadOnlyFolderIsToldAndKeepsThePreviousFile) {
  if (geteuid() != 0) writePrevious();
  if (!makeFolderReadOnly()) GTEST_SKIP() << "cannot make a read-only folder here";
  EXPECT_TRUE(exportFailsVisibly((folder / "new.txt").string()));
  expectPreviousKept();
}

TEST_F(ExportUnderFaults, AFullDiskIsToldAndKeepsThePreviousFile) {
  if (geteuid() == 0 && mountTmpfs("size=8k")) {
    writePrevious();
    EXPECT_TRUE(exportFailsVisibly((folder / "Ht.txt").string()));
    expectPreviousKept();
    return;
  }
  // Without a file system of its own, a file size limit makes the writes
  // fail as a full disk does.
  writePrevious();
  bool told = false;
  {
    const test::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.set());
    told = exportFailsVisibly((folder / "Ht.txt").string());
  }
  EXPECT_TRUE(told);
  expectPreviousKept();
}

}  // namespace
}  // namespace kestrion::soak
