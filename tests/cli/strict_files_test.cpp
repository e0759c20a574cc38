// kestrion-cli's readers of export files: a file that no board could have
// written is refused with its line, a FIFO is not waited on, and names and
// figures of any size stay apart and legible.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "cli/exit_codes.h"
#include "cli_process.h"

namespace kestrion::test {
namespace {

const std::string kHead =
    "#\tExported regulator runtime data\r\n"
    "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n";

// A first-order step to 4 V over `samples` samples.
std::string stepExport(int samples) {
  std::string text = kHead;
  char line[128];
  for (int k = 0; k < samples; ++k) {
    const double y = 4 * (1 - std::exp(-k / 20.0));
    std::snprintf(line, sizeof line, "%d.000000\t4.000000\t%f\t0.000000\t%f\r\n", k, 2 * (4 - y),
                  y);
    text += line;
  }
  return text;
}

class CliStrictFiles : public CliTest {
 protected:
  void put(const std::string& name, const std::string& text) {
    std::ofstream(scratch + "/" + name, std::ios::binary) << text;
  }
};

TEST_F(CliStrictFiles, AFileNoBoardWroteIsRefusedWithItsLine) {
  struct Case {
    const char* name;
    std::string rows;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"descending.txt", "2\t1\t1\t0\t1\r\n1\t1\t1\t0\t1\r\n0\t1\t1\t0\t1\r\n",
       "descending.txt:4: A sample number is not above the one before it."},
      {"negative.txt", "-5\t1\t1\t0\t1\r\n-3\t1\t1\t0\t1\r\n-1\t1\t1\t0\t1\r\n",
       "negative.txt:3: A sample number is negative or not whole."},
      {"huge.txt", "0\t1\t1\t0\t1\r\n1\t1\t1\t0\t1000000000\r\n",
       "huge.txt:4: A value lies beyond the converters' range."},
  };
  for (const Case& c : cases) {
    put(c.name, kHead + c.rows);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"analyze", c.name},
          std::vector<std::string>{"plot", c.name, "--out", "p.png"}}) {
      const CliResult r = run(args);
      EXPECT_EQ(r.exitCode, cli::kExitBadInput) << c.name << " " << args[0];
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "") << r.out;
    }
  }
  EXPECT_FALSE(std::ifstream(scratch + "/p.png").good());
  const CliResult missing = run({"analyze", "nosuch.txt"});
  EXPECT_EQ(missing.exitCode, cli::kExitBadInput);
  EXPECT_EQ(missing.err, "kestrion-cli: nosuch.txt: No such file.\n");
}

TEST_F(CliStrictFiles, AFifoIsRefusedNotWaitedOn) {
  ASSERT_EQ(mkfifo((scratch + "/pipe.txt").c_str(), 0600), 0);
  RunOptions quick;
  quick.limit = std::chrono::seconds(10);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"analyze", "pipe.txt"},
        std::vector<std::string>{"plot", "pipe.txt", "--out", "p.png"}}) {
    const CliResult r = run(args, quick);
    EXPECT_EQ(r.exitCode, cli::kExitBadInput) << args[0] << ": killed after 10 s when -1";
    EXPECT_NE(r.err.find("pipe.txt: Not a plain file"), std::string::npos) << r.err;
  }
}

TEST_F(CliStrictFiles, TvzTakesADecimalComma) {
  put("a.txt", stepExport(200));
  const CliResult point = run({"analyze", "a.txt", "--tvz", "0.03125"});
  const CliResult comma = run({"analyze", "a.txt", "--tvz", "0,03125"});
  ASSERT_EQ(comma.exitCode, cli::kExitOk) << comma.err;
  EXPECT_EQ(comma.out, point.out);
  EXPECT_NE(comma.out.find(" s "), std::string::npos) << "times in seconds: " << comma.out;
}

TEST_F(CliStrictFiles, DoubleDashEndsTheOptions) {
  put("-odd.txt", stepExport(50));
  put("plot", stepExport(60));
  const CliResult r = run({"--json", "analyze", "--", "-odd.txt", "plot"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_NE(r.out.find("\"file\":\"-odd.txt\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"file\":\"plot\""), std::string::npos) << r.out;
}

// A long name and a figure wider than its column still leave a blank
// between columns: every row splits into its eight fields.
TEST_F(CliStrictFiles, AnalyzeColumnsNeverRunTogether) {
  const std::string longName = std::string(30, 'n') + ".txt";
  put(longName, stepExport(200));
  // W 12 V and Y a slow ramp from -12 V, at 100 s a sample: an ITAE of
  // about 5e9 V·s², as wide as its column.
  std::string far = kHead;
  char row[96];
  for (int k = 0; k < 255; ++k) {
    std::snprintf(row, sizeof row, "%d\t12.000000\t12.000000\t0.000000\t%f\r\n", k, -12 + k * 0.05);
    far += row;
  }
  put("far.txt", far);
  const CliResult r = run({"analyze", longName, "far.txt", "--tvz", "100"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const std::vector<std::string> rows = lines(r.out);
  ASSERT_EQ(rows.size(), 3u) << r.out;
  const std::string names[] = {longName, "far.txt"};
  for (int i = 0; i < 2; ++i) {
    const std::string& row = rows[i + 1];
    std::istringstream fields(row);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    ASSERT_GE(words.size(), 8u) << row;
    EXPECT_EQ(words[0], names[i]) << row;
    // Two figures run together show as one word with two points.
    for (const std::string& w : words) EXPECT_LE(std::count(w.begin(), w.end(), '.'), 1) << row;
  }
  EXPECT_EQ(rows[0].find("file" + std::string(20, ' ')), 0u) << "short names keep the layout";
}

TEST_F(CliStrictFiles, ANameThatIsNotUtf8IsPlottedEscaped) {
  const std::string name = "run\xff\xfe.txt";
  put(name, stepExport(100));
  const CliResult r = run({"plot", name, "--out", "p.pdf"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const CliResult text = run({"--json", "analyze", name});  // the same file reads
  EXPECT_EQ(text.exitCode, cli::kExitOk) << text.err;
  std::FILE* pdf = popen(("pdftotext " + scratch + "/p.pdf -").c_str(), "r");
  ASSERT_NE(pdf, nullptr);
  std::string shown;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pdf)) > 0;) shown.append(buf, n);
  pclose(pdf);
  EXPECT_NE(shown.find("run\\xFF\\xFE.txt"), std::string::npos) << shown;
}

}  // namespace
}  // namespace kestrion::test
