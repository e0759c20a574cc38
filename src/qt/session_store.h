// The desktop window's last session: the port name, the export file name,
// the sample count, the form's values and the panel's switches, kept between runs in the toolkit's
// settings format, $XDG_CONFIG_HOME/kestrion/kestrion.conf (by default
// ~/.config/kestrion/kestrion.conf), as text exactly as typed. With HOME and
// XDG_CONFIG_HOME unset, or XDG_CONFIG_HOME relative, nothing is kept.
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

#include "model/form_view.h"
#include "ui/step_panel.h"

namespace kestrion {

class SessionStore {
 public:
  explicit SessionStore(QString path = defaultPath());

  // $XDG_CONFIG_HOME/kestrion/kestrion.conf, read from the environment now.
  static QString defaultPath();

  // Fills the form (and the switches, when given) from the store; true when
  // a session was restored. A store that does not exist yet is no error:
  // false, and nothing said. A switch the store lacks keeps its value.
  bool restore(FormView& form, PanelSwitches* switches = nullptr);
  // Writes the form's values (and the switches); true when they are on the
  // disk.
  bool save(FormView& form, const PanelSwitches* switches = nullptr) const;

  const QString& path() const { return path_; }

 private:
  // Says why the store is not used and keeps save() from replacing it.
  void refuse(const char* why);

  QString path_;
  bool refused_ = false;
};

}  // namespace kestrion
