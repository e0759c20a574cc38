// The notification box: a modeless box with a text, a caption and OK.
//
// Contract: UI thread only; showing never fails as far as the caller knows.
#pragma once

namespace kestrion {

constexpr const char* TXT_NOTIFICATION_CAPTION = "Notification";

class MessageBoxView {
 public:
  // A box with `text` and `caption`, an OK button, no icon, no owner; the
  // main window stays usable while it is open.
  virtual void show(const char* text, const char* caption) = 0;

 protected:
  ~MessageBoxView() = default;
};

}  // namespace kestrion
