// The channel from the communication thread to the window, over the Qt event
// loop: post() queues the message and posts one event for it; the event hands
// the oldest queued message to `deliver` on the thread that owns the channel.
//
// Contract:
// - Threading: post() from any thread, never blocking for long; close() and
//   the destructor on the owning thread.
// - Ownership: once close() has run every post fails (the caller keeps its
//   payload), and messages not yet delivered are released here.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

#include "link/messages.h"

namespace kestrion {

class QtUiChannel final : public QObject, public MessageChannel {
  Q_OBJECT

 public:
  using Deliver = std::function<void(const Message&)>;

  explicit QtUiChannel(Deliver deliver);
  ~QtUiChannel() override;

  bool post(const Message& m) override;
  void close();

 private:
  void deliverOldest();

  Deliver deliver_;
  std::mutex mutex_;
  std::deque<Message> pending_;
  bool closed_ = false;
};

}  // namespace kestrion
