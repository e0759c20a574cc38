// The store's conversion to volts, and the bytes and failure paths of its
// export.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "common/comma_locale.h"
#include "common/temp_dir.h"
#include "model/measurement_store.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

// A receive buffer as the store takes it in. Entries start zeroed, and those never passed to
// `receive` add no point to the store.
struct Buffer {
  MeasData entries[MEAS_BUFF_LEN] = {};
  void receive(int index, uint8_t time, uint16_t adc, uint16_t dac, int16_t w) {
    // The initialiser's order differs from the parameters': the ADC count comes before the time.
    // The final `true` is what sets a received entry apart from a zeroed one.
    entries[index] = MeasData{adc, time, dac, w, false, true};
  }
};

// Volts are (counts − 2047)/170 for ADC and DAC, so 2217 gives 170/170 = 1. W has no offset: 85
// gives 0.5.
TEST(Store, ConvertsReadingsToVolts) {
  Buffer b;
  b.receive(0, 0, 2047, 2217, -170);
  b.receive(1, 1, 4095, 0, 85);
  MeasurementStore store;
  store.UiStoMeasData(b.entries);
  ASSERT_EQ(store.numMeasPoints, 2u);
  EXPECT_EQ(store.fltMeasData[0].iAdcVal, 0.0f);
  EXPECT_EQ(store.fltMeasData[0].iDacVal, 1.0f);
  EXPECT_EQ(store.fltMeasData[0].iW, -1.0f);
  EXPECT_EQ(store.fltMeasData[1].iAdcVal, static_cast<float>(2048.0 / 170));
  EXPECT_EQ(store.fltMeasData[1].iDacVal, static_cast<float>(-2047.0 / 170));
  EXPECT_EQ(store.fltMeasData[1].iW, 0.5f);
  EXPECT_EQ(store.fltMeasData[1].iTime, 1.0f);
  EXPECT_EQ(store.fltMeasData[1].iUVal, 0.0f);
}

// The last entry carries the smallest time, 9, so sorting by time would put it first. The gaps at
// 2 to 4 and 6 to 254 are closed up.
TEST(Store, KeepsReceivedEntriesInIndexOrderIncludingEntry255) {
  Buffer b;
  b.receive(0, 10, 2047, 2047, 0);
  b.receive(1, 11, 2047, 2047, 0);
  b.receive(5, 15, 2047, 2047, 0);
  b.receive(255, 9, 2047, 2047, 0);
  MeasurementStore store;
  store.UiStoMeasData(b.entries);
  ASSERT_EQ(store.numMeasPoints, 4u);
  const float times[] = {10, 11, 15, 9};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(store.fltMeasData[i].iTime, times[i]) << i;
}

// Null keeps the one point already stored, whereas a buffer with nothing received empties the
// store and leaves its data pointer null.
TEST(Store, EachBufferReplacesTheStoreAndNullChangesNothing) {
  Buffer full;
  full.receive(3, 3, 2047, 2047, 0);
  MeasurementStore store;
  store.UiStoMeasData(full.entries);
  store.UiStoMeasData(nullptr);
  EXPECT_EQ(store.numMeasPoints, 1u);
  Buffer none;
  store.UiStoMeasData(none.entries);
  EXPECT_EQ(store.numMeasPoints, 0u);
  EXPECT_EQ(store.fltMeasData, nullptr);
}

// Temporary files beside the target as a platform makes them, with faults
// to order.
struct TestFiles : ExportFiles {
  // The name goes into the caller's buffer and into `lastTemp`, so a test can check after the
  // export that the temporary is gone.
  std::FILE* createTemporaryBeside(const char* target, char* tmpName, std::size_t size) override {
    if (noTemporary) return nullptr;
    std::snprintf(tmpName, size, "%s.tmp", target);
    lastTemp = tmpName;
    std::FILE* file = std::fopen(tmpName, "wb");
    if (file != nullptr && writesFail) {
      // Keep the temporary on disk, but let every write go to a full device.
      std::fclose(file);
      // The name still refers to the file created above, so its removal can be checked. stdio
      // buffers output, so the error may show only at the flush in `commit`.
      file = std::fopen("/dev/full", "wb");
    }
    return file;
  }
  bool isWrittenInPlace(const char*) override { return inPlace; }
  // `committed` is set even when the commit is told to fail: it records that the call was made,
  // not that it succeeded. It is never reset, so the order check in `replace` holds for the first
  // export of each object.
  bool commit(std::FILE* file) override {
    committed = true;
    return !commitFails && std::fflush(file) == 0;
  }
  // std::rename keeps an existing target on Windows; this replaces it on both.
  // A replace before the commit fails: the order is what makes it durable.
  bool replace(const char* tmp, const char* target) override {
    if (replaceFails || !committed) return false;
    std::error_code error;
    // The `error_code` overload turns a failed rename into a false result instead of an exception.
    fs::rename(tmp, target, error);
    return !error;
  }
  PathKind kindOf(const char*) override { return PathKind::Unknown; }

  bool noTemporary = false;
  bool inPlace = false;  // what isWrittenInPlace says
  bool writesFail = false;
  bool commitFails = false;
  bool replaceFails = false;
  bool committed = false;
  std::string lastTemp;
};

// Binary mode keeps the CR LF pairs intact on Windows. A file that can't be opened reads as an
// empty string.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so nothing is exported without the
    // directory.
    ASSERT_TRUE(dir.made());
    target = (folder / "Ht.txt").string();
    Buffer b;
    b.receive(0, 0, 2047, 2047, 0);
    b.receive(1, 1, 4095, 2217, 170);
    b.receive(2, 2, 0, 2132, -85);
    store.UiStoMeasData(b.entries);
  }
  // The stream is a temporary object, so the file is flushed and closed by the end of the
  // statement, before any export starts.
  void writePrevious() { std::ofstream(target, std::ios::binary) << kPrevious; }

  static constexpr const char* kPrevious = "previous export, to be kept on failure\n";
  // W is the second column and the ADC reading the last, as Y. Sample 2 has ADC 0, DAC 2132 and W
  // −85: −2047/170 = −12.041177, 85/170 = 0.5 and −85/170 = −0.5.
  static constexpr const char* kExpected =
      "#\tExported regulator runtime data\r\n"
      "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n"
      "0.000000\t0.000000\t0.000000\t0.000000\t0.000000\r\n"
      "1.000000\t1.000000\t1.000000\t0.000000\t12.047059\r\n"
      "2.000000\t-0.500000\t0.500000\t0.000000\t-12.041177\r\n";

  // Must stay above `folder`, which is initialised from it: members are initialised in declaration
  // order.
  const test::TempDir dir{"store"};
  const fs::path folder = dir.path();
  std::string target;
  MeasurementStore store;
  TestFiles files;
};

TEST_F(Export, ReplacesThePreviousFileWithTheExactBytes) {
  writePrevious();
  ASSERT_TRUE(store.doExportDataFile(target.c_str(), files));
  EXPECT_EQ(readFile(target), kExpected);
  EXPECT_FALSE(fs::exists(files.lastTemp));
}

TEST_F(Export, EmptyStoreWritesTheHeaderLinesOnly) {
  MeasurementStore empty;
  ASSERT_TRUE(empty.doExportDataFile(target.c_str(), files));
  EXPECT_EQ(readFile(target),
            "#\tExported regulator runtime data\r\n"
            "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n");
}

// The numbers must keep their decimal point, 12.047059 and not 12,047059, while `comma` is in
// scope.
TEST_F(Export, BytesDoNotFollowADecimalCommaLocale) {
  test::CommaLocale comma;
  ASSERT_TRUE(store.doExportDataFile(target.c_str(), files));
  EXPECT_EQ(readFile(target), kExpected);
}

TEST_F(Export, FailedWritesLeaveThePreviousFileAndNoTemporary) {
#ifdef _WIN32
  // The skip returns from the test, so on Windows the rest compiles but doesn't run.
  GTEST_SKIP() << "no device on Windows refuses writes as /dev/full does";
#endif
  writePrevious();
  files.writesFail = true;
  EXPECT_FALSE(store.doExportDataFile(target.c_str(), files));
  EXPECT_EQ(readFile(target), kPrevious);
  EXPECT_FALSE(fs::exists(files.lastTemp));
}

// One fault to inject, as a pointer to the `TestFiles` flag that raises it.
struct Step {
  const char* name;
  bool TestFiles::*fails;
};

void PrintTo(const Step& s, std::ostream* os) {
  *os << s.name;
}

// `WithParamInterface` rather than `TestWithParam`, which would bring in a second `Test` base
// beside the one from `Export`.
class FailedStep : public Export, public ::testing::WithParamInterface<Step> {};

TEST_P(FailedStep, LeavesThePreviousFileAndNoTemporary) {
  writePrevious();
  files.*GetParam().fails = true;
  EXPECT_FALSE(store.doExportDataFile(target.c_str(), files));
  EXPECT_EQ(readFile(target), kPrevious);
  EXPECT_FALSE(fs::exists(files.lastTemp));
}

// With "Replace" the temporary is already complete and committed when the failure comes, and it
// must still be removed.
INSTANTIATE_TEST_SUITE_P(Export, FailedStep,
                         ::testing::Values(Step{"Commit", &TestFiles::commitFails},
                                           Step{"Replace", &TestFiles::replaceFails}),
                         [](const ::testing::TestParamInfo<Step>& info) {
                           return std::string(info.param.name);
                         });

// The same call is refused while `inPlace` is false and overwrites the old contents once it is
// true.
TEST_F(Export, WithoutATemporaryOnlyATargetWithNothingToKeepIsWrittenInPlace) {
  writePrevious();
  files.noTemporary = true;
  EXPECT_FALSE(store.doExportDataFile(target.c_str(), files));
  EXPECT_EQ(readFile(target), kPrevious);

  files.inPlace = true;
  ASSERT_TRUE(store.doExportDataFile(target.c_str(), files));
  EXPECT_EQ(readFile(target), kExpected);
}

TEST_F(Export, InPlaceFailuresAreReported) {
  files.noTemporary = true;
  files.inPlace = true;
  // The directory "missing" is never created, so the target itself can't be opened.
  EXPECT_FALSE(store.doExportDataFile((folder / "missing" / "Ht.txt").string().c_str(), files));
#ifndef _WIN32
  // A device that takes no byte: the close reports what the writes could not.
  EXPECT_FALSE(store.doExportDataFile("/dev/full", files));
#endif
}

}  // namespace
}  // namespace kestrion
