// A run file of ten samples: a first-order step from rest at 0.05 s, halving
// its error each sample, under a PSD set of gain `k` (Ti 0.5 s, Tvz 0.05 s),
// or under no set known; its figures computed as a reader computes them.
#pragma once

#include "model/run_file.h"

namespace kestrion::test {

inline RunFile shortRun(float k, bool withSet = true) {
  RunFile run;
  if (withSet) {
    regSettings_float s{};
    s.iRegul = REGUL_PSD;
    s.iW = 1;
    s.iTvz = 0.05f;
    s.iK = k;
    s.iTi = 0.5f;
    run.settings = s;
  }
  run.period = 0.05;
  run.requested = 10;
  for (unsigned i = 0; i < 10; ++i)
    run.samples.push_back({i, 1.0, 1.0 - 1.0 / (1u << i), i == 0 ? 0.0 : 1.0});
  completeRun(run);
  return run;
}

}  // namespace kestrion::test
