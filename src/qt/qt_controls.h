// The main window's controls as Qt widgets: made from the layout table on the
// client area at their client coordinates, and reached by identifier as the
// form reads and writes them.
//
// Contract:
// - Widgets are children of the client area, which owns them; group boxes are
//   siblings stacked behind the controls they frame.
// - An identifier that several controls carry finds the first one made; one
//   that no control carries reads as empty and unchecked, and writes nowhere.
// - Text crosses as UTF-8 bytes.
// - Threading: UI thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "model/form_view.h"
#include "qt/paced_repaint.h"
#include "ui/layout.h"

class QTimer;

namespace kestrion {

class QtControls final : public ControlFactory, public FormView {
 public:
  // `onClick` gets the identifier of every push or radio button clicked.
  // New samples' repaints go with `paintTimer`'s when it is due soon; its
  // owner calls paintWaitingTraces when it fires. Group boxes keep their look
  // while `plainBackdrop` says only the window's background lies under them.
  QtControls(QWidget& client, const QTimer& paintTimer, std::function<bool()> plainBackdrop,
             std::function<void(int)> onClick);

  // ControlFactory
  void createControl(const ControlSpec& spec) override;
  void addComboString(int id, const char* text) override;
  bool clientRectAvailable() override { return true; }

  // FormView
  int GetWindowText(int id, char* buf, int size) override;
  void SetDlgItemText(int id, const char* text) override;
  int IsDlgButtonChecked(int id) override;
  void CheckRadioButton(int first, int last, int check) override;
  void EnableDlgItem(int id, bool enabled) override;
  int GetComboSelection(int id) override;
  void SetComboSelection(int id, int index) override;
  void InvalidateRect(const Rect& r) override;
  // Held back to the plot's frame interval, or until paintWaitingTraces.
  void InvalidateTraces(const Rect* rects, int count) override;
  void paintWaitingTraces() { traces_.paintWaiting(); }

  QWidget& client() const { return client_; }
  QWidget* control(int id) const;
  // Every control, in creation order.
  const std::vector<std::pair<int, QWidget*>>& all() const { return controls_; }

 private:
  QWidget* make(const ControlSpec& spec);
  template <class W>
  W* find(int id) const {
    return qobject_cast<W*>(control(id));
  }

  QWidget& client_;
  PacedRepaint traces_;
  std::function<bool()> plainBackdrop_;
  std::function<void(int)> onClick_;
  std::vector<std::pair<int, QWidget*>> controls_;
};

}  // namespace kestrion
