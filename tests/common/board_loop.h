// The emulated board's plant with its power-on PSD set, as a loop curve: the
// loop the drawing tests draw.
#pragma once

#include "plot/loop_plot.h"

namespace kestrion::test {

inline LoopCurve boardLoopCurve() {
  regSettings_float s = {};
  s.iRegul = REGUL_PSD;
  s.iW = 5;
  s.iTvz = 0.03125f;
  s.iK = 3;
  s.iTi = 0.5f;
  s.iTd = 0.125f;
  s.iN = 8;
  s.iBeta = 1;
  s.iFltr = 2;
  s.iAwindup = 0.125f;
  return {"run", {1.0, 0.5, 0.1, 0.0}, s, {}, {}};
}

}  // namespace kestrion::test
