// Measures the communication thread's processor time while it waits: first
// with no port open, then with a port open on a pseudo-terminal that never
// sends anything. Prints one line per state; exits 1 when either is above
// 0.1 % of a core.
//
// usage: comm_idle_cpu [seconds per state, default 10]
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "linux/comm_stack.h"
#include "linux/port_names.h"
#include "linux/posix_queue.h"

namespace {

constexpr double LIMIT_PERCENT = 0.1;

// The one thread of this process that is not the main thread.
long commThreadId() {
  long found = -1;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  while (dirent* e = readdir(dir)) {
    const long tid = std::strtol(e->d_name, nullptr, 10);
    if (tid > 0 && tid != getpid()) found = tid;
  }
  closedir(dir);
  return found;
}

// The thread's processor time in nanoseconds: schedstat where the kernel
// keeps it, else utime + stime from stat (clock ticks, much coarser).
double cpuNs(long tid) {
  const std::string task = "/proc/self/task/" + std::to_string(tid);
  std::ifstream sched(task + "/schedstat");
  double ns = 0;
  if (sched >> ns) return ns;
  std::ifstream statFile(task + "/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // Fields after the name: state is field 3; utime and stime are 14 and 15.
  const char* p = stat.c_str() + close + 2;
  unsigned long long ticks[2] = {};
  int field = 3;
  while (field < 14 && *p != '\0')
    if (*p++ == ' ') ++field;
  if (std::sscanf(p, "%llu %llu", &ticks[0], &ticks[1]) != 2) return -1;
  return static_cast<double>(ticks[0] + ticks[1]) * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool measure(const char* state, long tid, int seconds) {
  const double before = cpuNs(tid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wallNs =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  const double used = cpuNs(tid) - before;
  const double percent = 100.0 * used / wallNs;
  std::printf("%-18s %8.3f ms of CPU in %.1f s = %.4f %% of a core (limit %.1f %%)\n", state,
              used / 1e6, wallNs / 1e9, percent, LIMIT_PERCENT);
  return before >= 0 && percent < LIMIT_PERCENT;
}

// True once this process has `path` open besides the master.
bool holdsOpen(const std::string& path) {
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(fd.path(), ec) == path) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: comm_idle_cpu [seconds per state]\n");
    return 2;
  }
  char runtime[] = "/tmp/kestrion-bench-XXXXXX";
  if (mkdtemp(runtime) == nullptr) return 1;
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  const std::string folder = kestrion::defaultAliasFolder();

  // A pty nobody writes to: the silent board.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  const std::string slave = ptsname(master);
  kestrion::BoardAlias board;
  board.create(folder, slave);
  const std::string alias = board.name();

  kestrion::PosixQueue toUi(kestrion::Direction::ToUi);
  bool ok;
  {
    kestrion::PosixCommStack stack(toUi);
    stack.UiCreateThread();
    const long tid = commThreadId();
    if (tid < 0) return 1;
    ok = measure("no port open:", tid, seconds);

    kestrion::postOpenPort(stack.toComm(), alias.substr(0, 6).c_str());
    for (int i = 0; i < 100 && !holdsOpen(slave); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!holdsOpen(slave)) {
      std::fprintf(stderr, "the port %s did not open\n", alias.c_str());
      return 1;
    }
    ok = measure("silent open port:", tid, seconds) && ok;
  }
  board.remove();
  close(master);
  std::filesystem::remove_all(runtime);
  return ok ? 0 : 1;
}
