// Writes past a size fail (EFBIG) while the object lives, as on a full disk.
// SIGXFSZ, which would end the process at the first such write, is ignored
// meanwhile; both come back as they were when the object goes.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace kestrion::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_;
    small.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    if (!set_) std::signal(SIGXFSZ, oldHandler_);
  }
  ~FileSizeLimit() {
    if (!set_) return;
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool set() const { return set_; }

 private:
  struct rlimit old_ {};
  void (*oldHandler_)(int) = SIG_DFL;
  bool set_ = false;
};

}  // namespace kestrion::test
