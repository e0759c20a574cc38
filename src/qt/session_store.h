// The desktop window's last session: the port name, the export file name,
// the sample count and the form's values, kept between runs in the toolkit's
// settings store, $XDG_CONFIG_HOME/kestrion/kestrion.conf (by default
// ~/.config/kestrion/kestrion.conf), as text exactly as typed.
//
// Contract:
// - Errors: a store that cannot be read, is malformed or is not a Kestrion
//   session changes nothing in the form; restore() says why on stderr and
//   returns false. A value that does not fit its control is skipped. save()
//   says on stderr when the store cannot be written.
// - Threading: UI thread only.
#pragma once

#include <QString>

#include "model/form_view.h"

namespace kestrion {

class SessionStore {
 public:
  explicit SessionStore(QString path = defaultPath());

  // $XDG_CONFIG_HOME/kestrion/kestrion.conf, read from the environment now.
  static QString defaultPath();

  // Fills the form from the store; true when a session was restored. A
  // store that does not exist yet is no error: false, and nothing said.
  bool restore(FormView& form) const;
  // Writes the form's values; true when they are on the disk.
  bool save(FormView& form) const;

  const QString& path() const { return path_; }

 private:
  QString path_;
};

}  // namespace kestrion
