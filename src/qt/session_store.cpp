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
#include <iterator>

#include "linux/export_files.h"
#include "model/atomic_file.h"
#include "model/export_files.h"
#include "ui/layout.h"

namespace kestrion {

namespace {

// Raised when the keys or their meaning change; other formats are not read.
constexpr int kFormat = 1;
// Longer texts are not what the window wrote: the file name box takes 259.
constexpr int kMaxText = kMaxFileName;

struct TextField {
  int id;
  const char* key;
};

const TextField kTextFields[] = {
    {ID_PORT_NAME, "port"}, {ID_FILE_NAME, "file"},       {ID_SAMPLES, "samples"},
    {ID_W, "form/W"},       {ID_TVZ, "form/Tvz"},         {ID_K, "form/K"},
    {ID_TI, "form/Ti"},     {ID_TD, "form/Td"},           {ID_N, "form/N"},
    {ID_BETA, "form/Beta"}, {ID_AWINDUP, "form/Awindup"}, {ID_HYST, "form/Hyst"},
};

struct Regulator {
  int id;
  const char* name;
};
const Regulator kRegulators[] = {{ID_PSD, "PSD"}, {ID_BPSD, "BPSD"}, {ID_ONOFF, "ON-OFF"}};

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

bool SessionStore::restore(FormView& form) {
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
  for (const TextField& field : kTextFields) {
    const QVariant value = store.value(field.key);
    if (!value.isValid() || !value.canConvert<QString>()) continue;
    const QByteArray text = value.toString().toUtf8();
    if (text.size() > kMaxText) continue;
    form.SetDlgItemText(field.id, text.constData());
  }
  const QString regulator = store.value("form/regulator").toString();
  for (const Regulator& r : kRegulators) {
    if (regulator == QLatin1String(r.name)) form.CheckRadioButton(ID_PSD, ID_ONOFF, r.id);
  }
  bool filterOk = false;
  const int filter = store.value("form/filter").toInt(&filterOk);
  if (filterOk && filter >= 0 && filter < static_cast<int>(std::size(kFilterEntries)))
    form.SetComboSelection(ID_FILTER, filter);
  return true;
}

bool SessionStore::save(FormView& form) const {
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
  for (const TextField& field : kTextFields) {
    char text[kMaxText + 1] = {};
    form.GetWindowText(field.id, text, sizeof text);
    store.setValue(field.key, QString::fromUtf8(text));
  }
  QString regulator;
  for (const Regulator& r : kRegulators) {
    if (form.IsDlgButtonChecked(r.id)) regulator = QLatin1String(r.name);
  }
  store.setValue("form/regulator", regulator);
  store.setValue("form/filter", form.GetComboSelection(ID_FILTER));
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
