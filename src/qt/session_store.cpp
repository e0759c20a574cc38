/*
 * Keeps the window's form and panel switches between runs of the program in one file in the user's
 * configuration folder. SessionStore decides whether to read or write at all and reports trouble
 * on stderr, while PosixSessionFile does the file access and returns a SessionFault. The two
 * directions are tied by refused_: a restore that fails blocks later saves, so a file that could
 * not be taken in is not overwritten. restore() therefore has to come before save().
 */
#include "qt/session_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

#include "linux/export_files.h"
#include "model/atomic_file.h"

namespace kestrion {

namespace {

// `what` continues the sentence after the path, and the full stop is added here, so callers pass
// text without one.
void complain(const QString& path, const char* what) {
  std::fprintf(stderr, "kestrion: the last session %s %s.\n",
               qPrintable(QDir::toNativeSeparators(path)), what);
}

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty
// when neither names a folder, so that nothing is kept (a relative
// XDG_CONFIG_HOME is not used, as the XDG rule says).
QString configHome() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!xdg.isEmpty()) return QDir::isAbsolutePath(xdg) ? xdg : QString();
  const QString home = qEnvironmentVariable("HOME");
  return QDir::isAbsolutePath(home) ? home + QStringLiteral("/.config") : QString();
}

}  // namespace

// The name itself is opened, never what a link leads to, and without
// waiting on a FIFO.
SessionFault PosixSessionFile::read(std::string* bytes) {
  // Cleared first, so that each early return leaves the caller with no bytes.
  bytes->clear();
  const QByteArray name = QFile::encodeName(path_);
  const int fd = open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A file that does not exist yet, as on a first start, is no fault: the result is None with
    // empty bytes.
    if (errno == ENOENT) return SessionFault::None;
    // O_NOFOLLOW makes open() fail with ELOOP when the name itself is a symbolic link.
    return errno == ELOOP ? SessionFault::Link : SessionFault::Unreadable;
  }
  SessionFault fault = SessionFault::None;
  struct stat st;
  // Asks about the open descriptor, not the path, so the checks hold for the very file read below
  // even if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0) {
    fault = SessionFault::Unreadable;
  } else if (!S_ISREG(st.st_mode)) {
    fault = SessionFault::NotPlainFile;
  } else if (st.st_size > static_cast<off_t>(kMaxSessionBytes)) {
    fault = SessionFault::TooLarge;
  } else {
    // One byte more than the bound tells a store that grew meanwhile.
    bytes->resize(kMaxSessionBytes + 1);
    std::size_t got = 0;
    // read() may return less than asked, so it repeats until end of file, an error or a full
    // buffer. A 5000-byte file may give 5000, then 0, and ends with got at 5000. A negative n ends
    // the condition before it could be added to got.
    for (;;) {
      const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || (got += static_cast<std::size_t>(n)) == bytes->size()) {
        if (n < 0) fault = SessionFault::Unreadable;
        break;
      }
    }
    if (fault == SessionFault::None && got > kMaxSessionBytes) fault = SessionFault::TooLarge;
    // Cuts the buffer to what was read, or to nothing on a fault, so part of a session is never
    // handed on.
    bytes->resize(fault == SessionFault::None ? got : 0);
  }
  close(fd);
  return fault;
}

SessionFault PosixSessionFile::write(const std::string& bytes) {
  // mkpath() makes missing parent folders too and succeeds when the folder is already there.
  if (!QDir().mkpath(QFileInfo(path_).absolutePath())) return SessionFault::NoFolder;
  PosixExportFiles files(PosixExportFiles::Links::Refused);
  int error = 0;
  if (writeFileAtomically(QFile::encodeName(path_).constData(), bytes.data(), bytes.size(), files,
                          &error))
    return SessionFault::None;
  return error == ELOOP ? SessionFault::LinkNotWritten : SessionFault::Unwritable;
}

SessionStore::SessionStore(QString path) : file_(std::move(path)) {}

QString SessionStore::defaultPath() {
  const QString home = configHome();
  return home.isEmpty() ? QString() : home + QStringLiteral("/kestrion/kestrion.conf");
}

bool SessionStore::restore(FormView& form, PanelSwitches* switches) {
  // Each restore decides afresh whether saving is allowed.
  refused_ = false;
  if (path().isEmpty()) return false;
  bool restored = false;
  const SessionFault fault = keeper_.restore(form, switches, &restored);
  if (fault != SessionFault::None) {
    refused_ = true;
    // The joined string is a temporary; it lives until complain() has returned, so the pointer
    // from c_str() is good for the whole call.
    complain(path(), (std::string(sessionFaultText(fault)) +
                      "; starting without it and leaving it as it is")
                         .c_str());
  }
  return restored;
}

// Returns true only when the session was written. A missing path is reported here and not in
// restore(), since only now is something lost.
bool SessionStore::save(FormView& form, const PanelSwitches* switches) const {
  if (refused_) return false;  // said at the start
  if (path().isEmpty()) {
    std::fprintf(stderr,
                 "kestrion: the session is not kept: neither XDG_CONFIG_HOME (an absolute "
                 "path) nor HOME names a folder for it.\n");
    return false;
  }
  const SessionFault fault = keeper_.save(form, switches);
  if (fault != SessionFault::None) complain(path(), sessionFaultText(fault));
  return fault == SessionFault::None;
}

}  // namespace kestrion
