// The desktop window's last session (ui/session_keeper.h: the port name, the
// export file name, the sample count, the form's values and the panel's
// switches), kept between runs in $XDG_CONFIG_HOME/kestrion/kestrion.conf (by
// default ~/.config/kestrion/kestrion.conf), as text exactly as typed. With
// HOME and XDG_CONFIG_HOME unset, or XDG_CONFIG_HOME relative, nothing is
// kept.
//
// Contract:
// - Errors: a store that cannot be read, is malformed, is not a Kestrion
//   session, is larger than 64 kB, is a symbolic link or is no plain file
//   (a FIFO is never waited on) changes nothing in the form: restore() says
//   why on stderr, returns false, and the store is then left as it is (save()
//   writes nothing). A value that does not fit its control is skipped.
//   save() writes the whole store or nothing (a temporary renamed over it),
//   never through a link, and says on stderr when it cannot.
// - Threading: UI thread only.
#pragma once

#include <QString>
#include <string>

#include "model/form_view.h"
#include "ui/session_keeper.h"

namespace kestrion {

// The store at a path, through the POSIX calls.
class PosixSessionFile final : public SessionFile {
 public:
  explicit PosixSessionFile(QString path) : path_(std::move(path)) {}
  SessionFault read(std::string* bytes) override;
  SessionFault write(const std::string& bytes) override;
  const QString& path() const { return path_; }

 private:
  QString path_;
};

class SessionStore {
 public:
  explicit SessionStore(QString path = defaultPath());
  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;

  // $XDG_CONFIG_HOME/kestrion/kestrion.conf, read from the environment now.
  static QString defaultPath();

  // Fills the form (and the switches, when given) from the store; true when
  // a session was restored. A store that does not exist yet is no error:
  // false, and nothing said. A switch the store lacks keeps its value.
  bool restore(FormView& form, PanelSwitches* switches = nullptr);
  // Writes the form's values (and the switches); true when they are on the
  // disk.
  bool save(FormView& form, const PanelSwitches* switches = nullptr) const;

  const QString& path() const { return file_.path(); }

 private:
  PosixSessionFile file_;
  SessionKeeper keeper_{file_, "\n"};
  bool refused_ = false;
};

}  // namespace kestrion
