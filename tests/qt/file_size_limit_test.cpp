// Export trace and Save plot from the window past a file-size limit, as on a
// full disk: each fails with the export's notice and its reason in the
// status line, the previous file keeps every byte and no temporary is left
// beside it.
#include "linux/file_size_limit.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/scripted_chooser.h"
#include "common/temp_dir.h"
#include "qt/elided_label.h"
#include "qt/main_window.h"
#include "qt/sample_buffer.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"

namespace kestrion {
namespace {

// A file that can't be opened reads as an empty string, so a lost file fails the comparison with
// its 6000 bytes just as a changed one does.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct PastTheLimit : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.made());
    // Earlier files, larger than the limit, written before it.
    std::ofstream(trace, std::ios::binary) << std::string(6000, 't');
    std::ofstream(plot, std::ios::binary) << std::string(6000, 'p');
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The samples are handed straight to the window's logic, so the test opens no port and starts
    // no communication.
    window.logic().onPosted(test::sampleBuffer(255));
    window.answerDialogsWith(&dialogs);
  }
  void TearDown() override { window.answerDialogsWith(nullptr); }

  void click(int id) { QTest::mouseClick(window.controls().control(id), Qt::LeftButton); }
  // Reads the label's full text, since a status line with a long path may be shown cut.
  QString status() {
    return fullTextOf(*qobject_cast<QLabel*>(window.controls().control(ID_PANEL_STATUS)));
  }
  // Reads the boxes still open after the click, so a notice has to leave the click free to return.
  std::vector<std::string> notices() {
    std::vector<std::string> texts;
    for (QMessageBox* box : window.notifications().openBoxes())
      texts.push_back(box->text().toStdString());
    return texts;
  }
  // With a start position of 0, rfind matches only at the beginning of the name: ".kestrion-x"
  // gives 0 and fails, "Ht.txt" gives npos and passes.
  void expectNoTemporary() {
    for (const auto& entry : std::filesystem::directory_iterator(dir.string()))
      EXPECT_EQ(entry.path().filename().string().rfind(".kestrion-", 0), std::string::npos)
          << entry.path();
  }

  // Declared first because trace and plot are built from its path; window comes last, so it is
  // destroyed before the chooser and the folder.
  test::TempDir dir{"qt-fsize"};
  const std::string trace = dir.string() + "/Ht.txt";
  const std::string plot = dir.string() + "/Ht.png";
  test::ScriptedChooser dialogs;
  MainWindow window;
};

TEST_F(PastTheLimit, ExportTraceFailsAndKeepsThePreviousFile) {
  qobject_cast<QLineEdit*>(window.controls().control(ID_FILE_NAME))
      ->setText(QString::fromStdString(trace));
  {
    // The limit object lives only around the click, and the checks run after its scope ends.
    const test::FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.set());
    click(ID_EXPORT);
  }
  EXPECT_EQ(notices(), std::vector<std::string>{"Failed to write the export file.\n"});
  // Only the start is compared, leaving the reason after the colon open; the plot's status is
  // compared whole.
  EXPECT_TRUE(status().startsWith(QString::fromStdString("Export to " + trace + " failed: ")))
      << status().toStdString();
  EXPECT_EQ(contents(trace), std::string(6000, 't'));
  expectNoTemporary();
}

TEST_F(PastTheLimit, SavePlotFailsAndKeepsThePreviousFile) {
  // The answer has to be in place before the click that asks for it, and it names the existing
  // file.
  dialogs.answers = {plot};
  {
    const test::FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.set());
    click(ID_SAVE_PLOT);
  }
  EXPECT_EQ(notices(), std::vector<std::string>{"Failed to write the export file.\n"});
  EXPECT_EQ(status(), QString::fromStdString("Save plot to " + plot +
                                             " failed: the file could not be written"));
  EXPECT_EQ(contents(plot), std::string(6000, 'p'));
  expectNoTemporary();
}

}  // namespace
}  // namespace kestrion
