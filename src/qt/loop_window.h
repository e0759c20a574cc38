// The "Loop" window on Qt: a top-level window of its own, owned by the main
// window, with a Bode / Nyquist switch above the drawing of the Loop
// window's logic (ui/loop_window.h) on the project's canvas.
//
// Contract: UI thread only. The window follows the form's settings boxes,
// filter box and type buttons by itself; refresh() has the logic read the
// form and the runs again and repaints the drawing when what it draws
// changed, and the main window calls it when the runs change. Closing the
// window hides it.
#pragma once

#include <QRadioButton>
#include <QWidget>

#include "qt/qt_controls.h"
#include "ui/loop_window.h"

namespace kestrion {

class LoopWindow final : public QWidget {
  Q_OBJECT

 public:
  LoopWindow(QWidget* owner, QtControls& form, StepPanel& panel);

  void refresh();

  const LoopWindowLogic& logic() const { return logic_; }
  QWidget& drawing() const { return *drawing_; }
  QRadioButton& nyquistButton() const { return *nyquist_; }

 private:
  void watchForm(QtControls& form);

  LoopWindowLogic logic_;
  QWidget* drawing_;
  QRadioButton* bode_;
  QRadioButton* nyquist_;
};

}  // namespace kestrion
