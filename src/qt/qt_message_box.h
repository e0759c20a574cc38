// Notification boxes as QMessageBox: each in a window of its own, with no
// parent, no icon, one OK button, and not modal, so that the main window and
// earlier boxes stay usable. A box deletes itself when it is closed. A box
// shown while others are open is offset from the last of them.
//
// Contract: UI thread only; boxes still open when the view goes are deleted.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <vector>

#include "ui/message_box.h"

namespace kestrion {

class QtMessageBoxView final : public MessageBoxView {
 public:
  QtMessageBoxView() = default;
  ~QtMessageBoxView();
  QtMessageBoxView(const QtMessageBoxView&) = delete;
  QtMessageBoxView& operator=(const QtMessageBoxView&) = delete;

  void show(const char* text, const char* caption) override;

  // The boxes still open, oldest first.
  std::vector<QMessageBox*> openBoxes() const;
  // How far each box that piles up is moved right and down from the last.
  static constexpr int kBoxOffset = 28;
  // Moves `box`, a window not yet shown, below and right of the last open
  // notification, if any: also for boxes of other kinds.
  void placeAfterOpenBoxes(QMessageBox& box) const;

 private:
  std::vector<QPointer<QMessageBox>> boxes_;
};

}  // namespace kestrion
