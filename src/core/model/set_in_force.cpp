/*
 * Tracks, as a small state machine, whether an experiment's set may be on the board and which set
 * has to replace it. The caller reports each send, asks writeBack what to write, then reports the
 * outcome; a later send starts the cycle again unless the port was lost.
 */
#include "model/set_in_force.h"

#include "model/settings_fields.h"
#include "model/textnum.h"

namespace kestrion {

void SetInForceGuard::sending(const regSettings_float& set) {
  lastSent_ = set;
  // PortLost is final: no later event leaves it.
  if (state_ != RestoreState::PortLost) state_ = RestoreState::MayHold;
}

void SetInForceGuard::portLost() {
  if (mayHoldExperiment()) state_ = RestoreState::PortLost;
}

std::optional<regSettings_float> SetInForceGuard::writeBack() const {
  if (state_ != RestoreState::MayHold) return std::nullopt;
  // A best set takes precedence. applyBest must precede this call, since writtenBack looks at
  // best_ again to name the outcome.
  return best_ ? *best_ : inForce_;
}

void SetInForceGuard::writtenBack() {
  if (state_ == RestoreState::MayHold)
    state_ = best_ ? RestoreState::BestApplied : RestoreState::InForceBack;
}

void SetInForceGuard::writeBackFailed() {
  if (state_ == RestoreState::MayHold) state_ = RestoreState::WriteBackFailed;
}

bool SetInForceGuard::mayHoldExperiment() const {
  return state_ == RestoreState::MayHold || state_ == RestoreState::PortLost ||
         state_ == RestoreState::WriteBackFailed;
}

std::string setWords(const regSettings_float& set) {
  if (carriesHysteresis(set.iRegul)) return "ON-OFF, hysteresis " + shortestFloat(set.iHyst) + " V";
  return "K=" + shortestFloat(set.iK) + " Ti=" + shortestFloat(set.iTi) +
         " Td=" + shortestFloat(set.iTd);
}

std::string SetInForceGuard::text() const {
  const char* why = nullptr;
  switch (state_) {
    case RestoreState::Untouched:
      return "";
    case RestoreState::InForceBack:
      return "the set in force is back on the board";
    case RestoreState::BestApplied:
      return "the best set is on the board";
    case RestoreState::MayHold:
      why = "not written back yet";
      break;
    case RestoreState::PortLost:
      why = "the port is gone";
      break;
    case RestoreState::WriteBackFailed:
      why = "the write-back failed";
      break;
  }
  // lastSent_ is set here, because the three states that get this far are reached only after
  // sending().
  return std::string(why) + ": the board may still hold " + setWords(*lastSent_) +
         " (the last set sent), not " + (best_ ? "the best set" : "the set in force");
}

}  // namespace kestrion
