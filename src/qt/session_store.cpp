#include "qt/session_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>

#include "linux/export_files.h"
#include "model/atomic_file.h"
#include "model/export_files.h"
#include "model/settings_fields.h"

namespace kestrion {

namespace {

// Raised when the keys or their meaning change; other formats are not read.
constexpr int kFormat = 1;
// Longer texts are not what the window wrote: the file name box takes 259.
constexpr int kMaxText = kMaxFileName;

// The boxes beside the settings, kept as typed like the settings' numbers.
struct TextField {
  int id;
  const char* key;
};
const TextField kOtherBoxes[] = {
    {ID_PORT_NAME, "port"}, {ID_FILE_NAME, "file"}, {ID_SAMPLES, "samples"}};

// What the window writes is a few hundred bytes; anything past this is not
// a session of ours and is not read whole.
constexpr qint64 kMaxStoreBytes = 64 * 1024;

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

// Why the store at `path` is not read, or null when it does not exist
// (`*bytes` empty) or was read into `*bytes`. The name itself is opened,
// never what a link leads to, and without waiting on a FIFO.
const char* readStore(const QString& path, QByteArray* bytes) {
  bytes->clear();
  const QByteArray name = QFile::encodeName(path);
  const int fd = open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return nullptr;
    return errno == ELOOP ? "is a symbolic link" : "cannot be read";
  }
  const char* why = nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    why = "cannot be read";
  } else if (!S_ISREG(st.st_mode)) {
    why = "cannot be read: it is no plain file";
  } else if (st.st_size > kMaxStoreBytes) {
    why = "is larger than 64 kB";
  } else {
    // One byte more than the bound tells a store that grew meanwhile.
    bytes->resize(kMaxStoreBytes + 1);
    qint64 got = 0;
    for (;;) {
      const ssize_t n = read(fd, bytes->data() + got, static_cast<size_t>(bytes->size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || (got += n) == bytes->size()) {
        if (n < 0) why = "cannot be read";
        break;
      }
    }
    if (why == nullptr && got > kMaxStoreBytes) why = "is larger than 64 kB";
    bytes->resize(why == nullptr ? got : 0);
  }
  close(fd);
  return why;
}

}  // namespace

SessionStore::SessionStore(QString path) : path_(std::move(path)) {}

QString SessionStore::defaultPath() {
  const QString home = configHome();
  return home.isEmpty() ? QString() : home + QStringLiteral("/kestrion/kestrion.conf");
}

void SessionStore::refuse(const char* why) {
  refused_ = true;
  complain(path_, (std::string(why) + "; starting without it and leaving it as it is").c_str());
}

bool SessionStore::restore(FormView& form, PanelSwitches* switches) {
  refused_ = false;
  if (path_.isEmpty()) return false;
  QByteArray bytes;
  if (const char* why = readStore(path_, &bytes)) {
    refuse(why);
    return false;
  }
  if (bytes.isEmpty()) return false;
  // The toolkit reads its text format from a file of its own: a copy in a
  // private folder, so that it never opens the store by name itself.
  const QTemporaryDir scratch;
  const QString copy = scratch.filePath(QStringLiteral("kestrion.conf"));
  QFile file(copy);
  if (!scratch.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
      !file.flush()) {
    refuse("cannot be read: no room for a copy of it");
    return false;
  }
  file.close();
  QSettings store(copy, QSettings::IniFormat);
  if (store.status() != QSettings::NoError) {
    refuse(store.status() == QSettings::FormatError ? "is malformed" : "cannot be read");
    return false;
  }
  bool formatOk = false;
  if (store.value("format").toInt(&formatOk) != kFormat || !formatOk) {
    refuse("is not one this version keeps");
    return false;
  }
  const auto restoreText = [&](int id, const char* key) {
    const QVariant value = store.value(key);
    if (!value.isValid() || !value.canConvert<QString>()) return;
    const QByteArray text = value.toString().toUtf8();
    if (text.size() > kMaxText) return;
    form.SetDlgItemText(id, text.constData());
  };
  for (const TextField& box : kOtherBoxes) restoreText(box.id, box.key);
  if (switches != nullptr) {
    const auto restoreSwitch = [&](const char* key, bool& on) {
      const QVariant value = store.value(key);
      if (value.isValid() && (value.toString() == "true" || value.toString() == "false"))
        on = value.toBool();
    };
    restoreSwitch(kSessionKeyOverlay, switches->overlay);
    restoreSwitch(kSessionKeyScale, switches->scale);
    restoreSwitch(kSessionKeyKeepRuns, switches->keepRuns);
  }
  for (const SettingsField& field : kSettingsFields) {
    switch (field.kind) {
      case FieldKind::Number:
        restoreText(field.controlId, field.sessionKey);
        break;
      case FieldKind::Type: {
        const QByteArray name = store.value(field.sessionKey).toString().toUtf8();
        for (const RegulatorType& t : kRegulatorTypes)
          if (name == t.name) form.CheckRadioButton(ID_PSD, ID_ONOFF, t.buttonId);
        break;
      }
      case FieldKind::Filter: {
        bool filterOk = false;
        const int filter = store.value(field.sessionKey).toInt(&filterOk);
        if (filterOk && filter >= 0 && filter < kFilterChoices)
          form.SetComboSelection(field.controlId, filter);
        break;
      }
    }
  }
  return true;
}

bool SessionStore::save(FormView& form, const PanelSwitches* switches) const {
  if (refused_) return false;  // said at the start
  if (path_.isEmpty()) {
    std::fprintf(stderr,
                 "kestrion: the session is not kept: neither XDG_CONFIG_HOME (an absolute "
                 "path) nor HOME names a folder for it.\n");
    return false;
  }
  if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
    complain(path_, "cannot be kept: no folder can be made for it");
    return false;
  }
  // The toolkit writes its text in a private folder; the bytes then take
  // the store's place in one step, never through a link.
  const QTemporaryDir scratch;
  if (!scratch.isValid()) {
    complain(path_, "cannot be written: no room for a temporary copy");
    return false;
  }
  const QString copy = scratch.filePath(QStringLiteral("kestrion.conf"));
  QSettings store(copy, QSettings::IniFormat);
  store.setValue("format", kFormat);
  const auto saveText = [&](int id, const char* key) {
    char text[kMaxText + 1] = {};
    form.GetWindowText(id, text, sizeof text);
    store.setValue(key, QString::fromUtf8(text));
  };
  for (const TextField& box : kOtherBoxes) saveText(box.id, box.key);
  if (switches != nullptr) {
    store.setValue(kSessionKeyOverlay, switches->overlay);
    store.setValue(kSessionKeyScale, switches->scale);
    store.setValue(kSessionKeyKeepRuns, switches->keepRuns);
  }
  for (const SettingsField& field : kSettingsFields) {
    switch (field.kind) {
      case FieldKind::Number:
        saveText(field.controlId, field.sessionKey);
        break;
      case FieldKind::Type: {
        QString regulator;
        for (const RegulatorType& t : kRegulatorTypes)
          if (form.IsDlgButtonChecked(t.buttonId)) regulator = QLatin1String(t.name);
        store.setValue(field.sessionKey, regulator);
        break;
      }
      case FieldKind::Filter:
        store.setValue(field.sessionKey, form.GetComboSelection(field.controlId));
        break;
    }
  }
  store.sync();
  QFile written(copy);
  if (store.status() != QSettings::NoError || !written.open(QIODevice::ReadOnly)) {
    complain(path_, "cannot be written");
    return false;
  }
  const QByteArray bytes = written.readAll();
  PosixExportFiles files(PosixExportFiles::Links::Refused);
  int error = 0;
  if (!writeFileAtomically(QFile::encodeName(path_).constData(), bytes.constData(),
                           static_cast<std::size_t>(bytes.size()), files, &error)) {
    complain(path_, error == ELOOP ? "is a symbolic link; it is not written through"
                                   : "cannot be written");
    return false;
  }
  return true;
}

}  // namespace kestrion
