// The Qt window's runs across sessions: the library's newest runs in the
// Runs window at start, Open run of a run file and of an export file through
// the dialog's chooser, sorting by a column's head, Export table read back,
// Put in form, Save report, the switch that keeps runs, and the switches in
// the session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/runtime_dir.h"
#include "common/scripted_chooser.h"
#include "common/short_run.h"
#include "common/temp_dir.h"
#include "linux/export_files.h"
#include "linux/run_folder.h"
#include "model/measurement_store.h"
#include "model/run_library.h"
#include "qt/main_window.h"
#include "qt/runs_cell.h"
#include "qt/session_store.h"
#include "ui/layout.h"
#include "ui/runs_report.h"
#include "ui/step_panel_layout.h"

namespace kestrion {
namespace {

using test::cell;
using test::runsColumn;

// Builds on test::shortRun and fills in what a saved run carries beside its trace. The time is the
// caller's, so that a test decides which run is older.
RunFile runAt(std::int64_t ms, float k, bool withSet = true) {
  RunFile run = test::shortRun(k, withSet);
  run.host = "kestrion test";
  run.port = "SIM";
  run.takenAtMs = ms;
  return run;
}

// Reads in binary, so the bytes compare exactly with what was to be written. A file that cannot be
// opened gives an empty string, which then fails the comparison.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The window is not made with the fixture: a test first fills the library with keptBefore() if it
// wants earlier runs, then calls start(). A failed ASSERT inside one of these void helpers leaves
// only the helper, not the test that called it.
class RunsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.made());
    ASSERT_TRUE(files.made());
  }
  // The library as earlier sessions left it: runs K = ks, a second apart.
  void keptBefore(const std::vector<float>& ks) {
    // Call this before start(), since the window reads the library as it comes up. Folder and
    // library are locals, gone again before a window exists.
    PosixRunFolder folder(runtime.runLibrary());
    RunLibrary library(folder);
    std::int64_t ms = 1797887113000;
    // The time is advanced before it is used: the first run is stamped 1797887114000, the second
    // 1797887115000, so the order of ks is the order of age.
    for (float k : ks) ASSERT_TRUE(library.save(runAt(ms += 1000, k)).ok);
  }
  void start() {
    window = std::make_unique<MainWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();  // the library is read once the loop runs
  }
  // Goes through the panel's button, as a user does. A test that replaces the window has to call
  // this again for the new window's dialog.
  RunsDialog& runs() {
    QTest::mouseClick(window->controls().control(ID_RUNS), Qt::LeftButton);
    RunsDialog* dialog = window->runsDialog();
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  // The next dialog answered with `name` (nothing: cancelled).
  void answer(std::optional<std::string> name) {
    // Answers queue up, one for each dialog expected. What was asked gathers in dialogs.asked and
    // is not cleared here, so a test that counts a later dialog clears it first.
    dialogs.answers.push_back(std::move(name));
    window->answerDialogsWith(&dialogs);
  }
  QString status() {
    return qobject_cast<QLabel*>(window->controls().control(ID_PANEL_STATUS))->text();
  }
  // Reads the cells from the top row down as the table stands, so a sort shows in the result. A
  // missing column yields "(no such column)" for each row, and the comparison fails with that
  // text.
  std::vector<QString> column(const QTableWidget& table, const char* head) {
    std::vector<QString> cells;
    for (int r = 0; r < table.rowCount(); ++r) cells.push_back(cell(table, r, head));
    return cells;
  }

  // The two folders are declared before the window, so they exist before it starts and are removed
  // only after it is destroyed.
  test::RuntimeDir runtime{"qt-runs"};
  test::TempDir files{"qt-runs-files"};
  // A pointer, so that a test can fill the library first, and can end one session and start
  // another within the same test.
  std::unique_ptr<MainWindow> window;
  test::ScriptedChooser dialogs;
};

TEST_F(RunsWindow, StartShowsTheLibrarysNewestEightOldestFirst) {
  keptBefore({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  start();
  QTableWidget& table = runs().table();
  ASSERT_EQ(table.rowCount(), 8);
  // Ten runs were kept and eight are taken, so the two oldest, K 1 and K 2, drop out and the
  // newest, K 10, stands in the last row.
  EXPECT_EQ(column(table, "K"), (std::vector<QString>{"3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_TRUE(cell(table, 7, "File").endsWith(".kestrion-run.json"))
      << cell(table, 7, "File").toStdString();
  // The panel itself holds eight runs; the table is not merely showing a part of a longer list.
  EXPECT_EQ(window->logic().panel().runs().runs().size(), 8u);
}

TEST_F(RunsWindow, OpenRunTakesARunFileAndAnExportFileWithTheTvzBox) {
  start();
  RunsDialog& dialog = runs();
  // The stream in the next line is a temporary: it is closed, and its text written out, at the end
  // of that statement, before the dialog opens the file.
  const std::string json = files.string() + "/kept.json";
  { std::ofstream(json) << runFileText(runAt(1797887113000, 4.5f)); }
  answer(json);
  QTest::mouseClick(&dialog.openButton(), Qt::LeftButton);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].title, "Open run");
  ASSERT_EQ(dialog.table().rowCount(), 1);
  EXPECT_EQ(cell(dialog.table(), 0, "K"), "4.5");
  EXPECT_EQ(cell(dialog.table(), 0, "File"), "kept.json");
  EXPECT_EQ(status(), QString::fromStdString("Opened run 1 from " + json));

  // An export file, as Export trace writes it, carries no Tvz: the box's.
  const std::string txt = files.string() + "/Ht.txt";
  {
    // A step after three samples: entries 0 to 2 hold 2047, entries 3 to 9 hold 2217, and 170 is
    // the difference. The rest of the buffer stays zero.
    MeasData buffer[MEAS_BUFF_LEN] = {};
    for (unsigned k = 0; k < 10; ++k)
      buffer[k] = MeasData{static_cast<uint16_t>(k < 3 ? 2047 : 2217),
                           static_cast<uint8_t>(k),
                           2217,
                           170,
                           false,
                           true};
    // The program's own exporter writes the file, so the test reads the format as it really is and
    // not a copy typed in here.
    MeasurementStore store;
    store.UiStoMeasData(buffer);
    PosixExportFiles exportFiles;
    ASSERT_TRUE(store.doExportDataFile(txt.c_str(), exportFiles));
  }
  answer(txt);
  // The box is read when the file is opened, so it is filled before the click. A decimal comma
  // counts as a number: the row's times come out in seconds.
  dialog.tvzBox().setText("0,1");
  QTest::mouseClick(&dialog.openButton(), Qt::LeftButton);
  ASSERT_EQ(dialog.table().rowCount(), 2) << status().toStdString();
  EXPECT_EQ(cell(dialog.table(), 1, "Times"), "s");
  EXPECT_EQ(cell(dialog.table(), 1, "Type"), QString::fromUtf8("\u2014"));
  // The same file once more with the box empty: it becomes a row of its own, not merged with the
  // earlier one, and its times stay in samples.
  dialog.tvzBox().clear();
  answer(txt);
  QTest::mouseClick(&dialog.openButton(), Qt::LeftButton);
  ASSERT_EQ(dialog.table().rowCount(), 3);
  EXPECT_EQ(cell(dialog.table(), 2, "Times"), "samples");

  // Cancel: nothing opened, nothing said.
  const QString said = status();
  answer(std::nullopt);
  QTest::mouseClick(&dialog.openButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.table().rowCount(), 3);
  EXPECT_EQ(status(), said);
  // The overlay draws what was opened.
  QTest::mouseClick(window->controls().control(ID_OVERLAY_RUNS), Qt::LeftButton);
  EXPECT_EQ(window->logic().graph.layers.runs.size(), 3u);
}

TEST_F(RunsWindow, AHeadsClickSortsNumbersAsNumbersAndASecondTurnsItRound) {
  // Sorted as text these would stay as they are, 10, 2, 33, 4; only a comparison by value gives 2,
  // 4, 10, 33.
  keptBefore({10, 2, 33, 4});
  start();
  RunsDialog& dialog = runs();
  QHeaderView* head = dialog.table().horizontalHeader();
  const int k = runsColumn(dialog.table(), "K");
  ASSERT_GE(k, 0);
  // The head's signal is emitted directly, which spares the test finding the column's place on the
  // screen.
  emit head->sectionClicked(k);
  EXPECT_EQ(column(dialog.table(), "K"), (std::vector<QString>{"2", "4", "10", "33"}));
  EXPECT_EQ(head->sortIndicatorSection(), k);
  emit head->sectionClicked(k);
  EXPECT_EQ(column(dialog.table(), "K"), (std::vector<QString>{"33", "10", "4", "2"}));
  // The check boxes follow their runs: hiding the first row hides K 33.
  dialog.table().item(0, 0)->setCheckState(Qt::Unchecked);
  // Row 0 now shows K 33, which was kept third. A box tied to the row's index would hide K 10, the
  // first run kept, so the loop checks all the runs and not just the hidden one.
  for (const kestrion::Run& run : window->logic().panel().runs().runs())
    EXPECT_EQ(run.shown, run.settings->iK != 33) << run.settings->iK;
}

TEST_F(RunsWindow, ExportTableWritesTheTableAsCsvInItsOrder) {
  keptBefore({3, 1, 2});
  start();
  RunsDialog& dialog = runs();
  emit dialog.table().horizontalHeader()->sectionClicked(runsColumn(dialog.table(), "K"));
  const std::string csv = files.string() + "/runs.csv";
  answer(csv);
  QTest::mouseClick(&dialog.exportButton(), Qt::LeftButton);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].name, "runs.csv") << "the name proposed";
  EXPECT_EQ(status(), QString::fromStdString("Exported the runs table to " + csv));
  const std::string text = fileText(csv);
  EXPECT_EQ(text, dialog.model().csv());
  // Read back: a head and three lines, K in the sorted order.
  std::vector<std::vector<std::string>> lines;
  std::size_t start = 0;
  // Only text ended by a newline counts as a line, so the four lines expected below also show that
  // the last one is ended.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.emplace_back();
    std::string line = text.substr(start, end - start);
    std::size_t from = 0;
    // Cuts at each comma and leaves quotes alone, which serves as long as no cell before K holds a
    // comma. What follows the last comma is added after the loop.
    for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
      lines.back().push_back(line.substr(from, comma - from));
    lines.back().push_back(line.substr(from));
  }
  ASSERT_EQ(lines.size(), 4u);
  // Without a K head this is the number of heads, which the next check catches before it is used
  // as an index.
  const auto kAt = std::find(lines[0].begin(), lines[0].end(), "K") - lines[0].begin();
  ASSERT_LT(static_cast<std::size_t>(kAt), lines[0].size());
  EXPECT_EQ(lines[1][kAt], "1");
  EXPECT_EQ(lines[2][kAt], "2");
  EXPECT_EQ(lines[3][kAt], "3");

  // A folder that does not exist: said, nothing written.
  answer(files.string() + "/no/such/runs.csv");
  QTest::mouseClick(&dialog.exportButton(), Qt::LeftButton);
  EXPECT_TRUE(status().endsWith("failed: the file could not be written")) << status().toStdString();
  // A name without its type gets it; a folder is refused.
  answer(files.string() + "/table");
  QTest::mouseClick(&dialog.exportButton(), Qt::LeftButton);
  EXPECT_EQ(fileText(files.string() + "/table.csv"), text);
  answer(files.string() + "/");
  QTest::mouseClick(&dialog.exportButton(), Qt::LeftButton);
  EXPECT_TRUE(status().startsWith("Save refused")) << status().toStdString();
}

TEST_F(RunsWindow, PutInFormFillsTheBoxesFromTheSelectedRun) {
  keptBefore({1.25f, 7.5f});
  start();
  RunsDialog& dialog = runs();
  // Nothing is selected yet, so the press only asks for a selection.
  QTest::mouseClick(&dialog.putInFormButton(), Qt::LeftButton);
  EXPECT_EQ(status(), "Put in form: select one run");
  // Rows count from 0 and runs from 1: the second row is run 2, with K 7.5.
  dialog.table().selectRow(1);
  QTest::mouseClick(&dialog.putInFormButton(), Qt::LeftButton);
  char k[32] = {};
  window->controls().GetWindowText(ID_K, k, sizeof k);
  EXPECT_STREQ(k, "7.5");
  EXPECT_TRUE(window->controls().IsDlgButtonChecked(ID_PSD));
  EXPECT_EQ(status(), "Run 2's set is in the form, unsent");
}

TEST_F(RunsWindow, TheKeepSwitchAndThePanelsSwitchesLastTheSession) {
  const QString store = QString::fromStdString(files.string() + "/kestrion.conf");
  start();
  RunsDialog& dialog = runs();
  EXPECT_TRUE(dialog.keepRunsBox().isChecked()) << "runs are kept by default";
  dialog.keepRunsBox().click();
  EXPECT_FALSE(window->logic().panel().keepingRuns());
  QTest::mouseClick(window->controls().control(ID_SCALE), Qt::LeftButton);
  PanelSwitches left = window->logic().panel().switches();
  EXPECT_TRUE(left.scale);
  ASSERT_TRUE(SessionStore(store).save(window->controls(), &left));
  // The first window is gone before the second starts, so what the second one knows of the first
  // can come only through the stored file.
  window.reset();

  start();
  PanelSwitches back = window->logic().panel().switches();
  EXPECT_TRUE(back.keepRuns && !back.scale) << "a new window starts as always";
  ASSERT_TRUE(SessionStore(store).restore(window->controls(), &back));
  // Restoring fills the controls and the local copy; the panel takes the switches over with this
  // call, and the checks below follow them into the panel, the button and the graph.
  window->logic().panel().setSwitches(back);
  EXPECT_FALSE(window->logic().panel().keepingRuns());
  EXPECT_TRUE(window->logic().panel().scaleOn());
  EXPECT_FALSE(window->logic().panel().overlayOn());
  EXPECT_TRUE(window->controls().IsDlgButtonChecked(ID_SCALE));
  EXPECT_TRUE(window->logic().graph.layers.scale);
  EXPECT_FALSE(runs().keepRunsBox().isChecked());
}

// pdftotext's words of a PDF, blanks run together; empty when it fails.
std::string pdfWords(const std::string& path) {
  std::string text;
  // popen starts a shell, so it succeeds even where pdftotext is not installed; then nothing is
  // read and the text stays empty.
  if (std::FILE* pipe = popen(("pdftotext " + path + " - 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, got);
    pclose(pipe);
  }
  // Line ends become blanks first, so that a phrase broken across two lines is still found. The
  // loop after it drops one blank of a pair at a time: three in a row take two rounds to become
  // one.
  for (char& c : text)
    if (c == '\n') c = ' ';
  for (std::size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
  return text;
}

TEST_F(RunsWindow, SaveReportWritesThePageOfTheRunsShown) {
  keptBefore({3, 1, 2});
  start();
  RunsDialog& dialog = runs();
  // The run with K 1 hidden from the overlay is left out of the report too.
  dialog.table().item(1, 0)->setCheckState(Qt::Unchecked);
  const std::string pdf = files.string() + "/report.pdf";
  answer(pdf);
  QTest::mouseClick(&dialog.reportButton(), Qt::LeftButton);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].title, "Save report");
  EXPECT_EQ(status(), QString::fromStdString("Saved the report of 2 runs to " + pdf));
  const std::string words = pdfWords(pdf);
  EXPECT_NE(words.find("2 runs; best by ITAE"), std::string::npos) << words;
  EXPECT_NE(words.find("K 3 Ti 0.5 s"), std::string::npos) << words;
  EXPECT_NE(words.find("K 2 Ti 0.5 s"), std::string::npos) << words;
  // An empty text would pass this check too; the words found above it show that the page was
  // really read.
  EXPECT_EQ(words.find("K 1 Ti 0.5 s"), std::string::npos) << words;
  EXPECT_NE(words.find("Step response \u00b7 "), std::string::npos) << words;
  EXPECT_NE(words.find(" \u00b7 kestrion "), std::string::npos) << "the program in the title";

  // Cancel writes nothing and says nothing new.
  const QString before = status();
  answer(std::nullopt);
  QTest::mouseClick(&dialog.reportButton(), Qt::LeftButton);
  EXPECT_EQ(status(), before);
  // A name the report has no format for is refused with the reason.
  answer(files.string() + "/report.jpg");
  QTest::mouseClick(&dialog.reportButton(), Qt::LeftButton);
  EXPECT_TRUE(status().endsWith("failed: The file name must end in .png, .svg or .pdf."))
      << status().toStdString();
  // The refusal comes before a file is created under that name.
  EXPECT_FALSE(std::ifstream(files.string() + "/report.jpg").good());

  // With no run shown there is nothing to ask for.
  for (int r = 0; r < dialog.table().rowCount(); ++r)
    dialog.table().item(r, 0)->setCheckState(Qt::Unchecked);
  // The three dialogs answered above are still on record; cleared, the list shows whether this
  // press asks for a name at all.
  dialogs.asked.clear();
  QTest::mouseClick(&dialog.reportButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(status(), QString::fromUtf8(TXT_NO_RUN_SHOWN));
}

}  // namespace
}  // namespace kestrion
