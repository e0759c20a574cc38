#include "qt/session_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>
#include <iterator>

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

void complain(const QString& path, const char* what) {
  std::fprintf(stderr, "kestrion: the last session %s %s.\n",
               qPrintable(QDir::toNativeSeparators(path)), what);
}

}  // namespace

SessionStore::SessionStore(QString path) : path_(std::move(path)) {}

QString SessionStore::defaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/kestrion/kestrion.conf");
}

bool SessionStore::restore(FormView& form) const {
  const QFileInfo info(path_);
  if (!info.exists()) return false;
  if (!info.isFile() || !info.isReadable()) {
    complain(path_, "cannot be read; starting without it");
    return false;
  }
  QSettings store(path_, QSettings::IniFormat);
  if (store.status() != QSettings::NoError) {
    complain(path_, store.status() == QSettings::FormatError
                        ? "is malformed; starting without it"
                        : "cannot be read; starting without it");
    return false;
  }
  bool formatOk = false;
  if (store.value("format").toInt(&formatOk) != kFormat || !formatOk) {
    complain(path_, "is not one this version keeps; starting without it");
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
  if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
    complain(path_, "cannot be kept: no folder can be made for it");
    return false;
  }
  QSettings store(path_, QSettings::IniFormat);
  store.clear();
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
  if (store.status() != QSettings::NoError) {
    complain(path_, "cannot be written");
    return false;
  }
  return true;
}

}  // namespace kestrion
