// A rectangle in client coordinates, right and bottom excluded: what the
// plot draws and what the window repaints.
//
// Contract: plain data.
#pragma once

namespace kestrion {

struct Rect {
  int left, top, right, bottom;
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

}  // namespace kestrion
