// What `kestrion-cli tune` prints: the identified model, a table of every
// experiment (set, predicted and measured ITAE and overshoot, Ms on the
// model, how far measurement and prediction lay apart), why the run ended,
// the board time used and the best set with what became of it; as text or
// as one JSON object.
//
// Contract: pure functions, any thread; no errors.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tune/tuner.h"

namespace kestrion::cli {

// What the run left on the board.
struct TuneEnding {
  bool applyAsked = false;  // --apply
  bool applied = false;     // the best set was written at the end
  bool restored = false;    // the set in force was written back
  // A write-back failed or the port was lost: the last set sent.
  std::optional<regSettings_float> boardMayHold;
};

std::string tuneReportText(const TuneResult& r, const TuneEnding& ending);
nlohmann::ordered_json tuneReportJson(const TuneResult& r, const TuneEnding& ending);

}  // namespace kestrion::cli
