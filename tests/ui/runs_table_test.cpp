// The Runs window's table: its columns from the settings and figures tables,
// the cells of known and unknown sets, sorting (numbers as numbers, unknown
// last both ways) and its CSV read back.
#include "ui/runs_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/figures.h"
#include "model/settings_fields.h"

namespace kestrion {
namespace {

// Stands in for the front end's clock text. It keeps the milliseconds readable, so a test can tell
// exactly which time reached the cell.
std::string clock(std::int64_t ms) {
  return "t" + std::to_string(ms);
}

// Finds a column by its head, so the tests do not depend on the columns' order. A function that
// returns a value cannot use ASSERT, so a missing head is reported and heads.size() is returned,
// one past the last column.
std::size_t column(const RunsTable& table, const std::string& head) {
  const auto& heads = table.heads();
  const auto it = std::find(heads.begin(), heads.end(), head);
  EXPECT_NE(it, heads.end()) << head;
  return static_cast<std::size_t>(it - heads.begin());
}

// Both at() calls check their range: with the index column() returns for a missing head, this
// throws instead of reading past the row's cells.
std::string cell(const RunsTable& table, std::size_t row, const std::string& head) {
  return table.rows().at(row).cells.at(column(table, head)).text;
}

// The run numbers from the top row down. The sorting tests compare these, since a run keeps its
// number wherever the sort puts its row.
std::vector<unsigned> order(const RunsTable& table) {
  std::vector<unsigned> numbers;
  for (const RunsRow& row : table.rows()) numbers.push_back(row.number);
  return numbers;
}

// A plain CSV reader: fields split at commas outside quotes, "" a quote.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  // Starts with one empty line so that back() is valid from the first character. Each newline
  // closes the current line and opens the next.
  std::vector<std::vector<std::string>> lines(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes, two quotes in a row stand for one, and the extra ++i skips the second. The
      // bounds check comes first, so a quote at the very end of the text counts as the closing
      // one.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      lines.back().push_back(field);
      field.clear();
    } else if (c == '\n') {
      lines.back().push_back(field);
      field.clear();
      lines.emplace_back();
    } else {
      field += c;
    }
  }
  // The newline after the last record has already opened another line. It must be empty, with no
  // text left in field, and is then dropped so that the result holds just the records.
  EXPECT_TRUE(lines.back().empty() && field.empty()) << "the last line ends in a newline";
  lines.pop_back();
  return lines;
}

TEST(RunsTable, EverySettingsFieldAndEveryFigureIsAColumn) {
  const RunsTable table(clock);
  const auto& heads = table.heads();
  for (const SettingsField& f : kSettingsFields) {
    std::string name = f.name;
    // The heads begin with a capital where the settings table may have a small letter. Only 'a'
    // and above are shifted, so a name that is already capitalised stays as it is.
    name[0] = static_cast<char>(name[0] >= 'a' ? name[0] - 'a' + 'A' : name[0]);
    const bool found = std::any_of(heads.begin(), heads.end(), [&](const std::string& h) {
      // A head is either the bare name or the name, a space and more, as in "Ti s". The space
      // keeps a short name from matching a longer one that merely begins with it.
      return h == name || h.rfind(name + " ", 0) == 0;
    });
    EXPECT_TRUE(found) << f.name;
  }
  for (std::size_t i = 0; i < kFigureCount; ++i)
    EXPECT_NE(std::find(heads.begin(), heads.end(), figureTitle(kFigures[i].figure)), heads.end())
        << kFigures[i].name;
  // The screen's heads and the CSV's must agree in number, because one column index is used for
  // both.
  EXPECT_EQ(table.csvHeads().size(), heads.size());
}

TEST(RunsTable, RowsNameTheSettingsOrSayTheyAreUnknown) {
  RunHistory history;
  // The braces set every field to zero. Td is not assigned below, which is why its cell is
  // expected to read "0" and not the dash of an unknown value.
  regSettings_float set{};
  set.iRegul = REGUL_BPSD;
  // 2.296875 is 2 + 19/64, which a float holds exactly, so the cell can be compared with the full
  // decimal text.
  set.iK = 2.296875f;
  set.iTi = 0.5f;
  set.iTvz = 0.05f;
  set.iFltr = 2;
  // A first-order step, so that the figures are known.
  std::vector<StepSample> samples;
  // The third value runs 0, 0.5, 0.75 and so on towards 1. The shift is capped at 30, since
  // shifting a 32-bit number by 32 or more is undefined and k goes up to 39.
  for (unsigned k = 0; k < 40; ++k)
    samples.push_back({k, 1.0, 1.0 - 1.0 / (1u << std::min(k, 30u)), 1});
  history.add(samples, 40, set, 1797887113000);
  // The same samples with no settings and time 0. What differs between the two rows therefore
  // comes from the missing set and time, not from the response.
  history.add(samples, 40, std::nullopt, 0);
  RunsTable table(clock);
  table.load(history);
  ASSERT_EQ(table.rows().size(), 2u);
  EXPECT_EQ(cell(table, 0, "Run"), "1");
  EXPECT_EQ(cell(table, 0, "Time"), "t1797887113000");
  EXPECT_EQ(cell(table, 0, "Type"), "BPSD");
  EXPECT_EQ(cell(table, 0, "K"), "2.296875");
  EXPECT_EQ(cell(table, 0, "Ti s"), "0.5");
  EXPECT_EQ(cell(table, 0, "Td s"), "0");
  EXPECT_EQ(cell(table, 0, "Filter"), "Back differences");
  EXPECT_EQ(cell(table, 0, "Times"), "s");
  EXPECT_NE(cell(table, 0, "Rise").find(" s"), std::string::npos) << "a time names its unit";
  EXPECT_EQ(cell(table, 1, "Type"), "\u2014");
  EXPECT_EQ(cell(table, 1, "K"), "\u2014");
  EXPECT_EQ(cell(table, 1, "Time"), "\u2014") << "no time known";
  // Runs taken before any Tvz was known stand beside runs in seconds: their
  // times say that they are samples.
  EXPECT_EQ(cell(table, 1, "Times"), "samples");
  EXPECT_NE(cell(table, 1, "Rise").find("samples"), std::string::npos) << cell(table, 1, "Rise");
}

// A board may hold a type the form never sends; the table calls it what the
// form's buttons show for it.
TEST(RunsTable, RowsNameTheTypeAsTheFormShowsIt) {
  const struct {
    int8_t regul;
    const char* name;
  } cases[] = {{0, "none"}, {-2, "none"}, {1, "PSD"}, {2, "BPSD"}, {3, "ON-OFF"}, {4, "ON-OFF"}};
  // Each case gets a history and a table of its own, so its run is always row 0.
  for (const auto& c : cases) {
    RunHistory history;
    regSettings_float set{};
    set.iRegul = c.regul;
    history.add({{0, 1, 0, 1}, {1, 1, 1, 1}}, 2, set, 5);
    RunsTable table(clock);
    table.load(history);
    // The braces turn the int8_t into an int for the message; streamed as it is, it would print as
    // a character.
    EXPECT_EQ(cell(table, 0, "Type"), c.name) << int{c.regul};
  }
}

TEST(RunsTable, RobustnessReadsMsAndPhaseMarginOrUnstable) {
  RunFile read;
  read.samples = {{0, 1, 0, 1}, {1, 1, 1, 1}};
  read.settings = regSettings_float{};
  read.settings->iRegul = REGUL_PSD;
  read.settings->iK = 2;
  read.settings->iTi = 0.5f;
  read.settings->iTvz = 0.05f;
  // With both a model and a set in the file, the history can work out the run's robustness, which
  // the Ms and PM cells show.
  read.model = RunModel{LagModel{1.0, 0.5, 0.1, 0.0}, 0.2};
  RunHistory history;
  history.addRead(read, "a.json");
  RunsTable table(clock);
  table.load(history);
  // ASSERT, because the next lines dereference the optional: without a value the test has to stop
  // here.
  ASSERT_TRUE(history.runs().front().robustness) << "the set on the file's model";
  const Robustness& r = *history.runs().front().robustness;
  ASSERT_TRUE(r.stable);
  char ms[16];
  // The expected text is made from the history's own figure, rounded to two decimals. The test
  // thus checks how the cell is written, not the number behind it.
  std::snprintf(ms, sizeof ms, "%.2f", r.ms);
  EXPECT_EQ(cell(table, 0, "Ms"), ms);
  EXPECT_NE(cell(table, 0, "PM").find("\u00b0"), std::string::npos) << cell(table, 0, "PM");
  EXPECT_EQ(cell(table, 0, "File"), "a.json");
  // A gain far past the loop's limit.
  read.settings->iK = 60;
  history.addRead(read, "/some/folder/b.json");
  table.load(history);
  EXPECT_EQ(cell(table, 1, "Ms"), "unstable");
  EXPECT_EQ(cell(table, 1, "PM"), "\u2014");
  EXPECT_EQ(cell(table, 1, "File"), "b.json") << "the name without its folders";
}

class Sorting : public ::testing::Test {
 protected:
  void SetUp() override {
    // K 10, unknown, 2, 2.5: as text "10" would sort before "2".
    for (const std::optional<float>& k : {std::optional<float>(10), std::optional<float>(),
                                          std::optional<float>(2), std::optional<float>(2.5f)}) {
      // A new RunFile for each round, so the run without a K has no settings left over from the
      // one before. The runs are numbered 1 to 4 in this order, and run 2 is the unknown one.
      RunFile read;
      read.samples = {{0, 1, 0, 1}, {1, 1, 1, 1}};
      if (k) {
        read.settings = regSettings_float{};
        read.settings->iRegul = REGUL_PSD;
        read.settings->iK = *k;
      }
      history.addRead(read, "");
    }
    table.load(history);
  }
  RunHistory history;
  RunsTable table{clock};
};

TEST_F(Sorting, NumbersSortAsNumbersAndUnknownLastBothWays) {
  EXPECT_EQ(order(table), (std::vector<unsigned>{1, 2, 3, 4})) << "the history's order at first";
  const std::size_t k = column(table, "K");
  table.sortBy(k, true);
  // Rising by K: 2 is run 3, 2.5 is run 4, 10 is run 1, and the unknown run 2 comes last.
  EXPECT_EQ(order(table), (std::vector<unsigned>{3, 4, 1, 2}));
  table.sortBy(k, false);
  // Falling is not the rising order turned round: the known runs change places, but run 2 stays at
  // the end.
  EXPECT_EQ(order(table), (std::vector<unsigned>{1, 4, 3, 2}));
  // The sort holds for the next load, with a run added.
  RunFile read;
  read.samples = {{0, 1, 0, 1}};
  read.settings = regSettings_float{};
  // K 5 falls between 10 and 2.5, so run 5 is expected second. A load that forgot the sort would
  // leave it at the end.
  read.settings->iK = 5;
  history.addRead(read, "");
  table.load(history);
  EXPECT_EQ(order(table), (std::vector<unsigned>{1, 5, 4, 3, 2}));
  table.sortBy(column(table, "Run"), false);
  EXPECT_EQ(order(table), (std::vector<unsigned>{5, 4, 3, 2, 1}));
  // columnCount() is one past the last valid index, the nearest value that must be ignored.
  table.sortBy(table.columnCount(), true);  // no such column: nothing changes
  EXPECT_EQ(order(table), (std::vector<unsigned>{5, 4, 3, 2, 1}));
}

TEST_F(Sorting, TextsSortAsTextsAndEqualCellsKeepTheHistorysOrder) {
  table.sortBy(column(table, "Type"), true);
  // PSD for 1, 3 and 4 in their order, unknown last.
  EXPECT_EQ(order(table), (std::vector<unsigned>{1, 3, 4, 2}));
  // The three PSD cells are equal, so falling gives the same order as rising. Sorting the other
  // way must not reverse equal rows.
  table.sortBy(column(table, "Type"), false);
  EXPECT_EQ(order(table), (std::vector<unsigned>{1, 3, 4, 2}));
}

TEST_F(Sorting, TheCsvReadsBackAsTheTableInItsOrder) {
  // Sorted before the export, so that the file's order (3, 4, 1, 2) can be told from the
  // history's.
  table.sortBy(column(table, "K"), true);
  const std::vector<std::vector<std::string>> lines = parseCsv(table.csv());
  // One line of heads and one for each row. ASSERT, because the heads are read from lines[0] next.
  ASSERT_EQ(lines.size(), 1 + table.rows().size());
  EXPECT_EQ(lines[0], table.csvHeads());
  const std::size_t k = column(table, "K");
  const std::size_t run = column(table, "Run");
  std::vector<std::string> ks, runs;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // A cell too few or too many would shift the columns after it, so the width is checked before
    // the line is indexed.
    ASSERT_EQ(lines[i].size(), table.columnCount()) << i;
    ks.push_back(lines[i][k]);
    runs.push_back(lines[i][run]);
  }
  // The dash is for the screen. In the file an unknown value is an empty field, which a reader of
  // numbers does not have to treat as text.
  EXPECT_EQ(ks, (std::vector<std::string>{"2", "2.5", "10", ""})) << "unknown is empty";
  EXPECT_EQ(runs, (std::vector<std::string>{"3", "4", "1", "2"}));
  EXPECT_EQ(lines[0][k], "K");
  // The index is found with the screen's head "Rise" and used on the CSV's heads, where the same
  // column is called "rise s". This works because both lists keep one order.
  EXPECT_EQ(lines[0][column(table, "Rise")], "rise s") << "the unit in the head";
}

TEST(RunsTable, CsvQuotesTextsWithCommasAndQuotes) {
  RunHistory history;
  RunFile read;
  read.samples = {{0, 1, 0, 1}};
  // The comma would split the cell in two and the quotes would end it early, unless the writer
  // quotes the field and doubles the quotes in it. The check of the line's width below catches a
  // split.
  history.addRead(read, "/tmp/step, \"second\".csv");
  RunsTable table(clock);
  table.load(history);
  const std::vector<std::vector<std::string>> lines = parseCsv(table.csv());
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[1].size(), table.columnCount());
  EXPECT_EQ(lines[1][column(table, "File")], "step, \"second\".csv");
}

}  // namespace
}  // namespace kestrion
