// The main of every Qt test program: GoogleTest inside one QApplication on
// the offscreen platform, with a private runtime folder when none is given
// and a run library of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QByteArray>
#include <filesystem>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  char runtime[] = "/tmp/kestrion-qt-XXXXXX";  // mkdtemp makes it 0700
  const bool ownRuntime =
      qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && mkdtemp(runtime) != nullptr;
  if (ownRuntime) qputenv("XDG_RUNTIME_DIR", runtime);
  char data[] = "/tmp/kestrion-qt-data-XXXXXX";
  const bool ownData = mkdtemp(data) != nullptr;
  if (ownData) qputenv("XDG_DATA_HOME", data);
  int result = 0;
  {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    result = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  if (ownRuntime) std::filesystem::remove_all(runtime, ignored);
  if (ownData) std::filesystem::remove_all(data, ignored);
  return result;
}
