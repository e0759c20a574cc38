#include "qt/qt_ui_channel.h"

#include <utility>

namespace kestrion {

QtUiChannel::QtUiChannel(Deliver deliver) : deliver_(std::move(deliver)) {}

QtUiChannel::~QtUiChannel() {
  close();
}

bool QtUiChannel::post(const Message& m) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  pending_.push_back(m);
  // Posting an event is thread-safe; the lock keeps close() and the
  // destructor from running while the event is being posted.
  QMetaObject::invokeMethod(this, &QtUiChannel::deliverOldest, Qt::QueuedConnection);
  return true;
}

void QtUiChannel::close() {
  std::deque<Message> undelivered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    undelivered.swap(pending_);
  }
  for (const Message& m : undelivered) releasePayload(Direction::ToUi, m);
}

// One event a message: a receiver that runs a nested event loop still gets
// every later message in order.
void QtUiChannel::deliverOldest() {
  Message m;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.empty()) return;  // released by close()
    m = pending_.front();
    pending_.pop_front();
  }
  deliver_(m);
}

}  // namespace kestrion
