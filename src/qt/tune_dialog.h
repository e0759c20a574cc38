// The Tune dialog on Qt: a non-modal QDialog whose controls are made from
// the dialog's table (tuning/tune_dialog_layout.h) by the same factory as the
// main window's, and whose model (tuning/tune_dialog.h) does the work.
//
// Contract: UI thread only. Hiding or closing the dialog stops a run in
// progress, so the set in force goes back on the board.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "qt/qt_controls.h"
#include "tuning/tune_dialog.h"

namespace kestrion {

class QtTuneDialog final : public QDialog {
  Q_OBJECT

 public:
  QtTuneDialog(QWidget* parent, TuneDialogHost& host);

  TuneDialog& model() { return *model_; }
  QtControls& controls() { return controls_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer tick_;
  QElapsedTimer clock_;
  QtControls controls_;
  std::unique_ptr<TuneDialog> model_;
};

}  // namespace kestrion
