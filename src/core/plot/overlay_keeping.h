// When a window's kept image of the overlay layer (the earlier runs and the
// prediction, named by the plot's overlay key) is worth using. While a
// measurement longer than the runs comes, every buffer moves the shared axis
// and so the key, and an image made for one paint costs more than it saves:
// the first paint of a key draws the layer directly, and the image serves
// from the second paint of the same key on, made again for it first.
//
// Contract: one per kept image; UI thread only; no errors.
#pragma once

#include <cstdint>

namespace kestrion {

class OverlayKeeping {
 public:
  // For a paint of the layer named `key`: false at the first paint of a key
  // (the image, if any, no longer shows the layer), true from the second on.
  bool imageServes(uint64_t key) {
    if (seen_ && key == key_) return true;
    key_ = key;
    seen_ = true;
    return false;
  }
  // The key of the last paint.
  uint64_t key() const { return key_; }

 private:
  uint64_t key_ = 0;
  bool seen_ = false;
};

}  // namespace kestrion
