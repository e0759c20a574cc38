// QFileDialog behind the window's file chooser.
#include "qt/qt_file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>

namespace kestrion {

namespace {

// "PNG image (*.png)": the filter a type reads as in the dialog.
QString filterOf(const FileType& type) {
  return QString::fromStdString(type.label) + QStringLiteral(" (*") +
         QString::fromStdString(type.extension) + QStringLiteral(")");
}

std::optional<std::string> ask(QWidget* parent, const FileRequest& request,
                               QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, QString::fromStdString(request.title),
                     QString::fromStdString(request.folder));
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                     : QFileDialog::ExistingFile);
  QStringList filters;
  for (const FileType& type : request.types) filters << filterOf(type);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  // The extension follows the filter the user selects.
  const auto suffixOf = [&request](const QString& filter) {
    for (const FileType& type : request.types)
      if (filterOf(type) == filter) return QString::fromStdString(type.extension).mid(1);
    return QString();
  };
  if (!request.types.empty()) dialog.setDefaultSuffix(suffixOf(filters.front()));
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog, suffixOf](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
  if (!request.name.empty()) dialog.selectFile(QString::fromStdString(request.name));
  // The toolkit's own dialog gives a name typed with a trailing "/" the
  // default suffix as its file name ("plots/" comes back as "plots/.png");
  // such a name is handed on as typed, to be refused as a folder.
  QString typed;
  QObject::connect(&dialog, &QDialog::accepted, &dialog, [&dialog, &typed] {
    if (const auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      typed = edit->text();
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (typed.endsWith(QLatin1Char('/')))
    return (QDir::isAbsolutePath(typed) ? typed : dialog.directory().absolutePath() + '/' + typed)
        .toUtf8()
        .toStdString();
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.front().toUtf8().toStdString();
}

}  // namespace

std::optional<std::string> QtFileChooser::chooseSaveName(const FileRequest& request) {
  return ask(parent_, request, QFileDialog::AcceptSave);
}

std::optional<std::string> QtFileChooser::chooseOpenName(const FileRequest& request) {
  return ask(parent_, request, QFileDialog::AcceptOpen);
}

}  // namespace kestrion
