// The port-name map fed arbitrary typed names, against an alias folder that
// holds a live board's alias, a stale one, and links to a file and a folder
// outside. Whatever is typed, the path given is empty (with a reason), a tty
// under /dev, or an alias directly in the private folder; no name climbs out
// of either, and the live board's alias is never removed.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_check.h"
#include "linux/port_names.h"

namespace {

bool plainPart(const std::string& s, std::size_t most) {
  if (s.empty() || s.size() > most) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

class AliasFolder {
 public:
  AliasFolder() {
    char pattern[] = "/tmp/kestrion-fuzz-names-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern) != nullptr);
    base_ = pattern;
    folder = base_ + "/aliases";
    FUZZ_CHECK(board_.create(folder, "/dev/null") && board_.name() == "BRD0");
    const std::string file = base_ + "/file.txt";
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    FUZZ_CHECK(symlink(file.c_str(), (folder + "/DEV0").c_str()) == 0);
    FUZZ_CHECK(symlink("/tmp", (folder + "/DEV1").c_str()) == 0);
  }
  ~AliasFolder() {
    board_.remove();
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  // What a killed board leaves, again for each input: a link and a lock
  // nobody holds.
  void leaveStaleAlias() const {
    (void)!symlink("/dev/zero", (folder + "/BRD1").c_str());
    close(open((folder + "/BRD1.lock").c_str(), O_CREAT | O_WRONLY, 0600));
  }

  std::string folder;

 private:
  std::string base_;
  kestrion::BoardAlias board_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kestrion;
  fuzz::countInput(size);
  static AliasFolder aliases;
  aliases.leaveStaleAlias();
  const std::string typed(reinterpret_cast<const char*>(data), size);

  PortProblem problem = PortProblem::None;
  const std::string path = devicePathFor(typed.c_str(), aliases.folder, &problem);
  const std::string told = portProblemText(problem, typed.c_str(), aliases.folder);
  FUZZ_CHECK(path.empty() == (problem != PortProblem::None));
  FUZZ_CHECK(told.empty() == (problem == PortProblem::None));
  if (!path.empty()) {
    // The typed name counts with at most 7 characters, COMn maps to ttyS(n-1).
    if (startsWith(path, "/dev/")) {
      FUZZ_CHECK(startsWith(path, "/dev/tty") && plainPart(path.substr(5), 9));
    } else {
      FUZZ_CHECK(startsWith(path, aliases.folder + "/"));
      const std::string leaf = path.substr(aliases.folder.size() + 1);
      FUZZ_CHECK(plainPart(leaf, 7) && leaf.find("..") == std::string::npos);
      struct stat st;
      FUZZ_CHECK(stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode));
    }
  }
  struct stat live;
  FUZZ_CHECK(lstat((aliases.folder + "/BRD0").c_str(), &live) == 0 && S_ISLNK(live.st_mode));
  return 0;
}
