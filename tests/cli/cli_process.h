// Runs the built kestrion-cli as a child process and collects what it
// printed, with a private alias folder (XDG_RUNTIME_DIR) and a scratch
// working directory for each test. A run that outlives its limit is killed
// (exit code -1), so that a hang fails the test instead of stalling it.
// The built-in SIM board runs ten times faster than real time, unless a
// test's subject is timing.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/runtime_dir.h"

namespace kestrion::test {

struct CliResult {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
  std::chrono::steady_clock::duration took{};
};

struct RunOptions {
  std::chrono::seconds limit{60};
  bool terminalStderr = false;  // standard error a pseudo-terminal (the progress bar shows)
  // When set, `signal` (SIGINT: Ctrl-C) goes to the program this long after
  // its start, and `again` more times a moment later.
  std::optional<std::chrono::milliseconds> interruptAfter;
  int signal = SIGINT;
  int again = 0;
  // How much faster than real time the built-in SIM board runs (the
  // program's KESTRION_SIM_TIME_SCALE); 1 where timing is what is tested.
  int simTimeScale = 10;
  // When set, the program's files may grow to this many bytes (RLIMIT_FSIZE).
  std::optional<rlim_t> fileSizeLimit;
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
  CliResult run(const std::vector<std::string>& args, const RunOptions& options = {}) {
    const std::string outPath = scratch + "/.stdout", errPath = scratch + "/.stderr";
    std::vector<std::string> words{KESTRION_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Made before the fork: the child only calls what is safe in a copy of
    // a process with threads.
    std::vector<std::string> environment{"KESTRION_SIM_TIME_SCALE=" +
                                         std::to_string(options.simTimeScale)};
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("KESTRION_SIM_TIME_SCALE=", 0) != 0) environment.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    int terminal = -1, terminalSide = -1;
    if (options.terminalStderr && openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr))
      return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = terminalSide >= 0 ? terminalSide
                                        : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(scratch.c_str()))
        _exit(127);
      if (options.fileSizeLimit) {
        // Set after the output files are open; they stay small.
        const struct rlimit limit { *options.fileSizeLimit, *options.fileSizeLimit };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    CliResult r;
    if (terminalSide >= 0) close(terminalSide);
    int status = 0;
    bool ended = false;
    bool interrupted = false;
    while (pid > 0 && !ended) {
      if (options.interruptAfter && !interrupted &&
          std::chrono::steady_clock::now() - start > *options.interruptAfter) {
        kill(pid, options.signal);
        for (int i = 0; i < options.again; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          kill(pid, options.signal);
        }
        interrupted = true;
      }
      if (terminal >= 0) r.err += drain(terminal);
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended && std::chrono::steady_clock::now() - start > options.limit) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      if (!ended && terminal < 0) usleep(5000);
    }
    r.took = std::chrono::steady_clock::now() - start;
    if (ended && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = readFile(outPath);
    if (terminal >= 0) {
      r.err += drain(terminal);
      close(terminal);
    } else {
      r.err = readFile(errPath);
    }
    return r;
  }

  // What the terminal has for us within 5 ms; the terminal's line
  // discipline makes each line end CR LF.
  static std::string drain(int terminal) {
    std::string text;
    pollfd p{terminal, POLLIN, 0};
    char buf[4096];
    while (poll(&p, 1, 5) == 1 && (p.revents & POLLIN)) {
      const ssize_t n = read(terminal, buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
  }

  // Also the runtime folder, so the aliases go to scratch/kestrion.
  RuntimeDir runtime{"cli-test"};
  const std::string scratch = runtime.string();
  const std::string aliasFolder = runtime.aliasFolder();
};

}  // namespace kestrion::test
