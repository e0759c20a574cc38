#include "qt/qt_message_box.h"

#include <QScreen>
#include <QString>
#include <algorithm>

namespace kestrion {

QtMessageBoxView::~QtMessageBoxView() {
  for (const QPointer<QMessageBox>& box : boxes_) delete box.data();
}

void QtMessageBoxView::show(const char* text, const char* caption) {
  boxes_.erase(std::remove_if(boxes_.begin(), boxes_.end(),
                              [](const QPointer<QMessageBox>& b) { return b.isNull(); }),
               boxes_.end());
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(caption),
                              QString::fromUtf8(text), QMessageBox::Ok, nullptr);
  box->setTextFormat(Qt::PlainText);
  // A QMessageBox is application-modal unless told otherwise, also when shown
  // with show().
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  placeAfterOpenBoxes(*box);
  box->show();
  boxes_.emplace_back(box);
}

// The first box goes where the system puts it; each further one while
// others are open goes below and to the right of the last, so that boxes
// that pile up can each be seen. Where the screen ends, the next starts
// again at its top left.
void QtMessageBoxView::placeAfterOpenBoxes(QMessageBox& box) const {
  const std::vector<QMessageBox*> open = openBoxes();
  if (open.empty()) return;
  const QMessageBox& last = *open.back();
  QPoint at = last.frameGeometry().topLeft() + QPoint(kBoxOffset, kBoxOffset);
  box.adjustSize();
  if (const QScreen* screen = last.screen()) {
    const QRect area = screen->availableGeometry();
    if (!area.contains(QRect(at, box.frameGeometry().size()))) at = area.topLeft();
  }
  box.move(at);
}

std::vector<QMessageBox*> QtMessageBoxView::openBoxes() const {
  std::vector<QMessageBox*> open;
  for (const QPointer<QMessageBox>& box : boxes_)
    if (!box.isNull() && box->isVisible()) open.push_back(box.data());
  return open;
}

}  // namespace kestrion
