#include "qt_message_box.h"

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
  box->show();
  boxes_.emplace_back(box);
}

std::vector<QMessageBox*> QtMessageBoxView::openBoxes() const {
  std::vector<QMessageBox*> open;
  for (const QPointer<QMessageBox>& box : boxes_)
    if (!box.isNull() && box->isVisible()) open.push_back(box.data());
  return open;
}

}  // namespace kestrion
