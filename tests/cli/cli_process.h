// Runs the built kestrion-cli as a child process and collects what it
// printed, with a private alias folder (XDG_RUNTIME_DIR) and a scratch
// working directory for each test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/runtime_dir.h"

namespace kestrion::test {

struct CliResult {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(runtime.made()); }

  // Runs kestrion-cli with `args` in the scratch folder.
  CliResult run(const std::vector<std::string>& args) {
    const std::string outPath = scratch + "/.stdout", errPath = scratch + "/.stderr";
    std::vector<std::string> words{KESTRION_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(scratch.c_str()))
        _exit(127);
      execv(argv[0], argv.data());
      _exit(127);
    }
    CliResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
      r.exitCode = WEXITSTATUS(status);
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
  }

  // Also the runtime folder, so the aliases go to scratch/kestrion.
  RuntimeDir runtime{"cli-test"};
  const std::string scratch = runtime.string();
  const std::string aliasFolder = runtime.aliasFolder();
};

}  // namespace kestrion::test
