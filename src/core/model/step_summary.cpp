// Step metrics as a legend line.
#include "model/step_summary.h"

#include "model/figures.h"
#include "model/metrics_text.h"

namespace kestrion {

std::string stepSummary(const StepMetrics& m) {
  return figuresLine(m, {Figure::Rise, Figure::Overshoot, Figure::Settling, Figure::Iae}) +
         judgementClause(m);
}

}  // namespace kestrion
