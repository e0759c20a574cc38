// The Qt window's file dialogs: a QFileDialog over the window, opened in the
// request's folder with its name proposed and one filter a type. A save
// gives the selected filter's extension to a name typed without one and
// asks before it names a file that exists.
//
// Contract: see FileChooser. UI thread only; the parent outlives the
// chooser.
#pragma once

#include <QWidget>

#include "ui/file_chooser.h"

namespace kestrion {

class QtFileChooser final : public FileChooser {
 public:
  explicit QtFileChooser(QWidget* parent) : parent_(parent) {}

  std::optional<std::string> chooseSaveName(const FileRequest& request) override;
  std::optional<std::string> chooseOpenName(const FileRequest& request) override;
  const char* separators() const override { return "/"; }

 private:
  QWidget* parent_;
};

}  // namespace kestrion
