// The host without its window during one 255-sample step response from the
// emulated board in real time: the communication thread, protocol
// and serial driver of the POSIX stack, and on this thread what the window
// logic does with each result (rebuild the store, scale the plot, paint it
// onto a canvas that draws nothing). Prints, as key=value lines, the
// process's CPU time, and the communication thread's CPU time and wake-ups
// (its voluntary context switches, from the system) against the frames the
// board sent.
//
// usage: host_measure [BOARD_PROGRAM]
// Without an argument the board is the built-in port SIM, which runs inside
// this process and so is counted too. With the path of kestrion-board, the
// board runs in a process of its own on a pseudo-terminal, and the figure is
// the host's alone, through the tty driver.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "link/port_by_name.h"
#include "linux/comm_stack.h"
#include "linux/posix_queue.h"
#include "model/measurement_store.h"
#include "plot/graph.h"

using namespace kestrion;

namespace {

constexpr unsigned kSamples = 255;
constexpr auto kGiveUpAfter = std::chrono::seconds(30);
constexpr const char* kCommThreadName = "kestrion-comm";

class NullCanvas final : public Canvas {
 public:
  void Rectangle(const Rect&) override {}
  void SelectPen(const Pen&) override {}
  void MoveToEx(int, int) override {}
  void LineTo(int, int) override {}
  void SetTextColor(Rgb) override {}
  void DrawText(const char*, const Rect&) override {}
};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct ThreadUse {
  double cpuSeconds = 0;
  long wakeups = 0;
};

// The named thread's CPU time (schedstat, in nanoseconds) and voluntary
// context switches; zeros when no thread of this process has that name.
ThreadUse threadUse(const std::string& name) {
  ThreadUse use;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return use;
  while (const dirent* entry = readdir(tasks)) {
    const std::string dir = std::string("/proc/self/task/") + entry->d_name;
    std::string comm;
    std::getline(std::ifstream(dir + "/comm"), comm);
    if (comm != name) continue;
    long long ns = 0;
    std::ifstream(dir + "/schedstat") >> ns;
    use.cpuSeconds = ns / 1e9;
    std::ifstream status(dir + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) use.wakeups = std::stol(line.substr(24));
  }
  closedir(tasks);
  return use;
}

// kestrion-board in a child process, with its alias in a private folder of
// its own.
class BoardProcess {
 public:
  ~BoardProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!runtime_.empty()) std::filesystem::remove_all(runtime_);
  }

  // Starts `program`; returns the port name it offers, or empty.
  std::string start(const char* program) {
    char folder[] = "/tmp/kestrion-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return {};
    runtime_ = folder;
    setenv("XDG_RUNTIME_DIR", folder, 1);
    int out[2];
    if (pipe(out) != 0) return {};
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      // Its greeting on stderr is for people.
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, STDERR_FILENO);
      close(out[0]);
      close(out[1]);
      execl(program, program, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    if (pid_ < 0 || lines == nullptr) return {};
    // The first line: the device path and the alias.
    char device[256] = {}, alias[64] = {};
    const bool read = std::fscanf(lines, "%255s %63s", device, alias) == 2;
    std::fclose(lines);
    return read ? alias : "";
  }

 private:
  pid_t pid_ = -1;
  std::string runtime_;
};

}  // namespace

int main(int argc, char** argv) {
  BoardProcess boardProcess;
  std::string portName = SIM_PORT_NAME;
  if (argc > 1) {
    portName = boardProcess.start(argv[1]);
    if (portName.empty()) {
      std::fprintf(stderr, "host_measure: %s offered no port\n", argv[1]);
      return 1;
    }
  }
  // Every sample is a frame, and the end marker one more.
  const unsigned frames = kSamples + 1;

  PosixQueue results(Direction::ToUi);
  PosixCommStack stack(results);
  stack.UiCreateThread();
  MeasurementStore store;
  Graph graph;
  graph.GraphOnCreate();
  NullCanvas canvas;

  const auto start = std::chrono::steady_clock::now();
  const double cpuBefore = cpuSeconds();
  const ThreadUse commBefore = threadUse(kCommThreadName);
  if (!postOpenPort(stack.toComm(), portName.c_str())) {
    std::fprintf(stderr, "host_measure: the communication thread takes no requests\n");
    return 1;
  }
  bool gotSamples = false, done = false;
  while (!done && std::chrono::steady_clock::now() - start < kGiveUpAfter) {
    Message m;
    if (!results.take(m)) {
      results.wait(-1, 500);
      continue;
    }
    if (m.id == MSG_PORT_OPENED) {
      if (!postMeasure(stack.toComm(), kSamples)) {
        std::fprintf(stderr, "host_measure: the communication thread takes no requests\n");
        return 1;
      }
    } else if (m.id == MSG_MEAS_HT && m.wParam != 0) {
      store.UiStoMeasData(reinterpret_cast<const MeasData*>(m.wParam));
      graph.LoadData(store.fltMeasData, store.numMeasPoints);
      graph.GraphOnPaint(canvas);
      gotSamples = true;
    } else if (m.id == MSG_PROTO_IDLE && gotSamples) {
      done = true;
    } else if (m.id == MSG_MSGBOX && m.lParam != 0) {
      std::fprintf(stderr, "host_measure: %s", reinterpret_cast<const char*>(m.lParam));
    }
    releasePayload(Direction::ToUi, m);
  }
  const double cpu = cpuSeconds() - cpuBefore;
  const ThreadUse commAfter = threadUse(kCommThreadName);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!done || store.numMeasPoints != kSamples) {
    std::fprintf(stderr, "host_measure: %u of %u samples arrived\n", store.numMeasPoints, kSamples);
    return 1;
  }
  std::printf("samples=%u\nframes=%u\nwall_s=%.4f\ncpu_s=%.6f\n", kSamples, frames, wall, cpu);
  std::printf("comm_cpu_s=%.6f\ncomm_wakeups=%ld\n", commAfter.cpuSeconds - commBefore.cpuSeconds,
              commAfter.wakeups - commBefore.wakeups);
  return 0;
}
