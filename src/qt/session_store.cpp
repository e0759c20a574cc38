#include "qt/session_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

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
  const auto restoreText = [&](int id, const char* key) {
    const QVariant value = store.value(key);
    if (!value.isValid() || !value.canConvert<QString>()) return;
    const QByteArray text = value.toString().toUtf8();
    if (text.size() > kMaxText) return;
    form.SetDlgItemText(id, text.constData());
  };
  for (const TextField& box : kOtherBoxes) restoreText(box.id, box.key);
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

bool SessionStore::save(FormView& form) const {
  if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
    complain(path_, "cannot be kept: no folder can be made for it");
    return false;
  }
  QSettings store(path_, QSettings::IniFormat);
  store.clear();
  store.setValue("format", kFormat);
  const auto saveText = [&](int id, const char* key) {
    char text[kMaxText + 1] = {};
    form.GetWindowText(id, text, sizeof text);
    store.setValue(key, QString::fromUtf8(text));
  };
  for (const TextField& box : kOtherBoxes) saveText(box.id, box.key);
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
  if (store.status() != QSettings::NoError) {
    complain(path_, "cannot be written");
    return false;
  }
  return true;
}

}  // namespace kestrion
