// Export files read back: what the store writes, either decimal convention,
// and damaged files refused with the line at fault.
#include "model/export_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/reading_files.h"
#include "common/temp_dir.h"
#include "model/measurement_store.h"

namespace kestrion {
namespace {

// Exercises the export reader in two ways: on text in memory through parse, and on files in a
// temporary folder through readExportFile. One test closes the loop by filling a MeasurementStore,
// exporting it and comparing what is read back with the store's own values. The others build text
// on kHead, the two lines that come before the first sample, so sample i of a gapless file stands
// on line i + 3. Results come back three ways, as the error, the sample vector and the line at
// fault, and the refusal tests check that a refused input leaves the vector empty.
const std::string kHead =
    "#\tExported regulator runtime data\r\n"
    "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n";

// Passes pointer and length rather than a C string, so a NUL byte inside the text reaches the
// parser instead of ending the input there.
ExportReadError parse(const std::string& text, std::vector<floatMeasData>& out, int* line) {
  return parseExportText(text.data(), text.size(), out, line);
}

// Writes in place, as the store does where no temporary can be made.
struct InPlaceFiles : ExportFiles {
  std::FILE* createTemporaryBeside(const char*, char*, std::size_t) override { return nullptr; }
  bool isWrittenInPlace(const char*) override { return true; }
  bool commit(std::FILE*) override { return true; }
  bool replace(const char*, const char*) override { return false; }
  // Looks at the real disk, so the same object can serve the export and then the reader, which
  // asks for the kind of the path.
  PathKind kindOf(const char* path) override { return test::kindOnDisk(path); }
};

TEST(ExportReader, ReadsBackWhatTheStoreExports) {
  MeasData buffer[MEAS_BUFF_LEN] = {};
  // Fills only slots 0, 2 and 4, so sample numbers differ from positions: the third sample read
  // back has number 4 but index 2. iW runs 0, -170, -340 to take negative values through the text.
  for (int i = 0; i < 3; ++i) {
    buffer[i * 2].iReceived = true;
    buffer[i * 2].iTime = static_cast<uint8_t>(i * 2);
    buffer[i * 2].iAdcVal = static_cast<uint16_t>(2047 + 85 * i);
    buffer[i * 2].iDacVal = static_cast<uint16_t>(4095 - i);
    buffer[i * 2].iW = static_cast<int16_t>(-170 * i);
  }
  MeasurementStore store;
  store.UiStoMeasData(buffer);
  test::TempDir dir("export-reader");
  const std::string path = dir.string() + "/Ht.txt";
  InPlaceFiles files;
  ASSERT_TRUE(store.doExportDataFile(path.c_str(), files));

  std::vector<floatMeasData> samples;
  // Starts at -1 so that the 0 expected below must have been written by the reader; 0 means no
  // line is at fault.
  int line = -1;
  ASSERT_EQ(readExportFile(path.c_str(), files, samples, &line), ExportReadError::Ok);
  EXPECT_EQ(line, 0);
  ASSERT_EQ(samples.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // Six decimals: within half a millionth of what was stored.
    EXPECT_EQ(samples[i].iTime, store.fltMeasData[i].iTime);
    EXPECT_NEAR(samples[i].iAdcVal, store.fltMeasData[i].iAdcVal, 5e-7);
    EXPECT_NEAR(samples[i].iDacVal, store.fltMeasData[i].iDacVal, 5e-7);
    EXPECT_NEAR(samples[i].iW, store.fltMeasData[i].iW, 5e-7);
    EXPECT_TRUE(samples[i].iReceived);
  }
}

TEST(ExportReader, AcceptsDecimalCommasLineFeedsAndAMissingLastNewline) {
  std::vector<floatMeasData> samples;
  int line = 0;
  // One text mixes both conventions: commas in the first sample, points in the second. It also has
  // bare line feeds, a value without a leading digit (.25) and no newline after the last sample.
  const std::string text =
      "# from a spreadsheet\nSample number\tW (set value)\tU(dac)\tU(regulator)\tY\n"
      "0,000000\t5,000000\t12,047059\t0,000000\t-0,5\n"
      "1.000000\t5.000000\t3.000000\t0.000000\t.25";
  ASSERT_EQ(parse(text, samples, &line), ExportReadError::Ok);
  ASSERT_EQ(samples.size(), 2u);
  // The third column, U(dac), lands in iDacVal and the fifth, Y, in iAdcVal.
  EXPECT_FLOAT_EQ(samples[0].iDacVal, 12.047059f);
  EXPECT_FLOAT_EQ(samples[0].iAdcVal, -0.5f);
  EXPECT_FLOAT_EQ(samples[1].iTime, 1.0f);
  EXPECT_FLOAT_EQ(samples[1].iAdcVal, 0.25f);

  // Header only: a valid file with no sample, as an export before any
  // measurement writes it.
  EXPECT_EQ(parse(kHead, samples, &line), ExportReadError::Ok);
  // The vector still held two samples from the parse above, so this also shows that a successful
  // read replaces old content rather than adding to it.
  EXPECT_TRUE(samples.empty());
}

TEST(ExportReader, DamagedFilesAreRefusedWithTheLineAtFault) {
  const std::string good = "1.000000\t5.000000\t3.000000\t0.000000\t1.000000\r\n";
  struct Case {
    const char* name;
    std::string text;
    ExportReadError error;
    int line;
  };
  const std::vector<Case> cases = {
      {"empty", "", ExportReadError::NoCommentLine, 1},
      {"no comment", kHead.substr(kHead.find('\n') + 1) + good, ExportReadError::NoCommentLine, 1},
      {"cut header", kHead.substr(0, kHead.size() - 5), ExportReadError::BadHeader, 2},
      {"other columns", "#\r\nA\tB\tC\tD\tE\r\n" + good, ExportReadError::BadHeader, 2},
      {"four columns", kHead + good + "2.0\t5.0\t3.0\t1.0\r\n", ExportReadError::BadLine, 4},
      {"six columns", kHead + "2.0\t5.0\t3.0\t1.0\t1\t1\r\n", ExportReadError::BadLine, 3},
      {"letters", kHead + good + "2.0\t5.0\t3.0\t0.0\t1.0\r\n" + "3.0\t5.0\tx.0\t0.0\t1.0\r\n",
       ExportReadError::BadLine, 5},
      {"negative number", kHead + "-5.0\t5.0\t3.0\t0.0\t1.0\r\n", ExportReadError::BadSampleNumber,
       3},
      {"fraction", kHead + good + "2.5\t5.0\t3.0\t0.0\t1.0\r\n", ExportReadError::BadSampleNumber,
       4},
      {"repeated", kHead + good + good, ExportReadError::OutOfOrder, 4},
      {"descending", kHead + "3.0\t5.0\t3.0\t0.0\t1.0\r\n" + good, ExportReadError::OutOfOrder, 4},
      {"Y too high", kHead + "0\t5.0\t3.0\t0.0\t1000000000\r\n", ExportReadError::OutOfRange, 3},
      {"U too low", kHead + "0\t5.0\t-13.1\t0.0\t1.0\r\n", ExportReadError::OutOfRange, 3},
      {"W too high", kHead + "0\t13.1\t3.0\t0.0\t1.0\r\n", ExportReadError::OutOfRange, 3},
      {"U(regulator) too high", kHead + "0\t1\t3.0\t99\t1.0\r\n", ExportReadError::OutOfRange, 3},
      {"two points", kHead + "2.0.0\t5.0\t3.0\t0.0\t1.0\r\n", ExportReadError::BadLine, 3},
      {"exponent", kHead + "2e3\t5.0\t3.0\t0.0\t1.0\r\n", ExportReadError::BadLine, 3},
      {"sign only", kHead + "-\t5.0\t3.0\t0.0\t1.0\r\n", ExportReadError::BadLine, 3},
      {"empty field", kHead + "1.0\t\t3.0\t0.0\t1.0\r\n", ExportReadError::BadLine, 3},
      {"nul byte", kHead + std::string("1.0\t5.0\0\t3.0\t0.0\t1.0\r\n", 22),
       ExportReadError::BadLine, 3},
      {"overflow", kHead + std::string(39, '9') + "\t5.0\t3.0\t0.0\t1.0\r\n",
       ExportReadError::BadLine, 3},
      {"gap then text", kHead + good + "\r\n" + good, ExportReadError::BadLine, 5},
  };
  for (const Case& c : cases) {
    // Three stale samples and a line of -1: the checks below pass only if the reader clears the
    // one and sets the other on failure.
    std::vector<floatMeasData> samples(3);
    int line = -1;
    EXPECT_EQ(parse(c.text, samples, &line), c.error) << c.name;
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_TRUE(samples.empty()) << c.name;
  }
}

TEST(ExportReader, BoundsAreRefusedNotCut) {
  std::string many = kHead;
  // The <= makes one sample more than the limit. The surplus one has i = kMaxExportSamples and so
  // stands on line kMaxExportSamples + 3.
  for (std::size_t i = 0; i <= kMaxExportSamples; ++i)
    many += std::to_string(i) + "\t5.0\t3.0\t0.0\t1.0\r\n";
  std::vector<floatMeasData> samples;
  int line = 0;
  EXPECT_EQ(parse(many, samples, &line), ExportReadError::TooManySamples);
  EXPECT_EQ(line, static_cast<int>(kMaxExportSamples) + 3);
  EXPECT_TRUE(samples.empty());

  test::TempDir dir("export-reader");
  const std::string path = dir.string() + "/big.txt";
  // The newlines alone fill the limit, so kHead takes the file over it. They hold no samples,
  // which leaves size as the only limit broken. The stream is a temporary, closed at the end of
  // this statement, so the data is on file before the read.
  std::ofstream(path, std::ios::binary) << kHead << std::string(kMaxExportFileBytes, '\n');
  test::ReadingFiles files;
  EXPECT_EQ(readExportFile(path.c_str(), files, samples, &line), ExportReadError::TooLarge);
  EXPECT_EQ(readExportFile((dir.string() + "/missing.txt").c_str(), files, samples, &line),
            ExportReadError::NoSuchFile);
  EXPECT_EQ(readExportFile(dir.string().c_str(), files, samples, &line), ExportReadError::NotAFile)
      << "a folder";
}

TEST(ExportReader, OnlyWhatThePlatformCallsAPlainFileIsRead) {
  test::TempDir dir("export-reader");
  const std::string path = dir.string() + "/Ht.txt";
  std::ofstream(path, std::ios::binary) << kHead << "0\t5.0\t3.0\t0.0\t1.0\r\n";
  // The file on the disk reads; the platform's answer decides whether it is
  // opened (a FIFO would keep the reader waiting).
  const struct {
    PathKind kind;
    ExportReadError read;
  } cases[] = {
      {PathKind::PlainFile, ExportReadError::Ok},
      {PathKind::Missing, ExportReadError::NoSuchFile},
      {PathKind::NotAFile, ExportReadError::NotAFile},
      {PathKind::Unknown, ExportReadError::CannotOpen},
  };
  for (const auto& c : cases) {
    test::ReadingFiles files;
    // Overrides the answer for this path only; the file itself stays present and valid in all four
    // cases.
    files.kinds[path] = c.kind;
    std::vector<floatMeasData> samples;
    int line = -1;
    EXPECT_EQ(readExportFile(path.c_str(), files, samples, &line), c.read)
        << static_cast<int>(c.kind);
    EXPECT_EQ(samples.size(), c.read == ExportReadError::Ok ? 1u : 0u);
    // Stays 0 for the refusals too: the fault lies with the path, not with a line of text.
    EXPECT_EQ(line, 0);
  }
}

}  // namespace
}  // namespace kestrion
