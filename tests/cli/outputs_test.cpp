// kestrion-cli's output names, checked before the board is touched: a run
// that would write over its own input or another of its outputs, or whose
// last file could not be written, stops with exit 2 and leaves every file
// as it was.
#include <unistd.h>

#include <filesystem>

#include "cli/exit_codes.h"
#include "cli_process.h"

namespace kestrion::test {
namespace {

constexpr const char* kPrevious = "#\tan earlier export, 257 lines long\n";

struct Refusal {
  const char* name;
  std::vector<std::string> args;
  const char* said;
};

class CliOutputs : public CliTest, public ::testing::WithParamInterface<Refusal> {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    for (const char* file : {"Ht.txt", "same.svg", "A.png", "real.svg", "r.png"})
      std::ofstream(scratch + "/" + file, std::ios::binary) << kPrevious;
    std::filesystem::create_symlink("real.svg", scratch + "/link.svg");
    std::filesystem::create_directory(scratch + "/folder");
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(scratch))
      if (e.path().filename().string()[0] != '.') names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_P(CliOutputs, AreRefusedBeforeAnythingIsSentOrWritten) {
  const std::vector<std::string> before = files();
  // An unknown port would be exit 3: the names are checked before it.
  std::vector<std::string> args{"--port", "NOPE"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const CliResult r = run(args);
  EXPECT_EQ(r.exitCode, cli::kExitUsage) << r.err;
  EXPECT_NE(r.err.find(GetParam().said), std::string::npos) << r.err;
  EXPECT_EQ(files(), before);
  for (const char* file : {"Ht.txt", "same.svg", "A.png", "real.svg", "r.png"})
    EXPECT_EQ(readFile(scratch + "/" + file), kPrevious) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Names, CliOutputs,
    ::testing::Values(
        Refusal{"ExportIsThePlot",
                {"measure", "10", "--export", "same.svg", "--plot", "same.svg"},
                "same file"},
        Refusal{"NewExportIsThePlot",
                {"measure", "10", "--export", "n.svg", "--plot", "./n.svg"},
                "same file"},
        Refusal{"PlotOverItsInput", {"plot", "A.png", "--out", "A.png"}, "same file"},
        Refusal{
            "ReportOverItsInput", {"report", "B.json", "A.png", "--out", "./A.png"}, "same file"},
        Refusal{"LinkToThePlot",
                {"measure", "10", "--export", "link.svg", "--plot", "real.svg"},
                "same file"},
        Refusal{"ExportOverAnEarlierPlot",
                {"measure", "10", "--plot", "r.png", "measure", "10", "--export", "r.png"},
                "same file"},
        Refusal{"UnknownImage", {"measure", "10", "--plot", "x.jpg"}, ".png, .svg or .pdf"},
        Refusal{"NoSuchFolder", {"measure", "10", "--export", "nofolder/x.txt"}, "no such folder"},
        Refusal{"ExportIsAFolder", {"measure", "10", "--export", "folder"}, "is a folder"},
        Refusal{"EndsInSlash", {"measure", "10", "--export", "new/"}, "not in '/'"},
        Refusal{"TooLong", {"measure", "10", "--export", std::string(300, 'x')}, "too long"},
        Refusal{"PlotOutTooLong",
                {"plot", "A.png", "--out", std::string(300, 'y') + ".png"},
                "too long"}),
    [](const auto& info) { return std::string(info.param.name); });

// Past a file-size limit the export and the plot fail with their message
// (exit 6) instead of the program dying of SIGXFSZ, and no temporary is
// left; the previous export is kept.
TEST_F(CliTest, AFileSizeLimitFailsTheWriteAndLeavesNoTemporary) {
  std::ofstream(scratch + "/Ht.txt", std::ios::binary) << kPrevious;
  RunOptions limited;
  limited.fileSizeLimit = 2000;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--port", "SIM", "measure", "255"},
        std::vector<std::string>{"--port", "SIM", "measure", "3", "--export", "small.txt", "--plot",
                                 "big.png"}}) {
    const CliResult r = run(args, limited);
    EXPECT_EQ(r.exitCode, cli::kExitExportFailed) << args.back() << ": " << r.err;
    EXPECT_NE(r.err.find("Failed to write the"), std::string::npos) << r.err;
  }
  EXPECT_EQ(readFile(scratch + "/Ht.txt"), kPrevious);
  for (const auto& e : std::filesystem::directory_iterator(scratch))
    EXPECT_EQ(e.path().filename().string().rfind(".kestrion-", 0), std::string::npos) << e.path();
}

// An export read back by a later command of the same run is what was meant.
TEST_F(CliTest, AnExportPlottedLaterInTheSameRunIsAllowed) {
  const CliResult r = run(
      {"--port", "SIM", "measure", "20", "--export", "a.txt", "plot", "a.txt", "--out", "a.png"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_EQ(readFile(scratch + "/a.png").substr(1, 3), "PNG");
}

}  // namespace
}  // namespace kestrion::test
