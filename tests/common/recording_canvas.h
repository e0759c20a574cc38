// A canvas that writes down every call as text, pens with their style and
// width, so that tests can compare whole paints.
#pragma once

#include <string>
#include <vector>

#include "plot/graph.h"

namespace kestrion::test {

struct CallRecorder : Canvas {
  void Rectangle(const Rect& r) override { add("rect", r.left, r.top, r.right, r.bottom); }
  void SelectPen(const Pen& p) override {
    add(p.style == PenStyle::Dashed ? "dashed" : "pen", p.colour.r, p.colour.g, p.colour.b);
    if (p.width != 1) add("width", p.width);
  }
  void MoveToEx(int x, int y) override { add("move", x, y); }
  void LineTo(int x, int y) override { add("line", x, y); }
  void SetTextColor(Rgb c) override { add("colour", c.r, c.g, c.b); }
  void DrawText(const char* text, const Rect& r) override {
    add(std::string("text ") + text, r.left, r.top, r.right, r.bottom);
  }

  template <class... V>
  void add(const std::string& what, V... values) {
    std::string entry = what;
    ((entry += " " + std::to_string(values)), ...);
    calls.push_back(entry);
  }
  bool has(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }
  // Index of the first call that starts with `prefix`, or -1.
  int find(const std::string& prefix) const {
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    return -1;
  }
  std::vector<std::string> calls;
};

}  // namespace kestrion::test
