// The set in force around an experiment that changes the board's set (tune,
// relay): what it is, whether an experiment's set may be on the board, what
// must be written back when the experiment ends, and the texts that say so.
//
// Rules:
// - From the first write of an experiment's set on (even one abandoned
//   half-way) the board may hold it, until a write-back is acknowledged.
// - Every ending (done, error, stop, signal, a lost answer, a closed window)
//   writes the set in force back; a measured best that the user asked to
//   keep (applyBest) is written instead. Nothing is written when no
//   experiment's set was sent, or once the port is gone (it cannot be).
// - A write-back that gives way to a reset (the protocol still busy with a
//   measurement that was stopped) is sent again once the reset is
//   acknowledged; only a lost port, no answer or an abandoned write leave it
//   unwritten.
//
// Contract: no errors beyond the states below; one thread at a time.
#pragma once

#include <optional>
#include <string>

#include "model/settings.h"

namespace kestrion {

enum class RestoreState {
  Untouched,        // no experiment's set was sent
  MayHold,          // one was sent; nothing written back yet
  InForceBack,      // the set in force was written back and acknowledged
  BestApplied,      // the best set was written instead, as asked
  PortLost,         // the port went with an experiment's set sent
  WriteBackFailed,  // the write-back got no answer or was abandoned
};

class SetInForceGuard {
 public:
  explicit SetInForceGuard(const regSettings_float& inForce) : inForce_(inForce) {}

  const regSettings_float& inForce() const { return inForce_; }
  // The experiment's set last sent, if any.
  const std::optional<regSettings_float>& lastSent() const { return lastSent_; }

  // A write of `set` is about to leave.
  void sending(const regSettings_float& set);
  // The ending leaves `best` on the board instead of the set in force.
  void applyBest(const regSettings_float& best) { best_ = best; }
  void portLost();

  // The write the ending needs now: none when nothing was sent, when it is
  // back already, or when the port is gone.
  std::optional<regSettings_float> writeBack() const;
  // The write-back was acknowledged, or it failed.
  void writtenBack();
  void writeBackFailed();

  RestoreState state() const { return state_; }
  // Whether the board may still hold an experiment's set.
  bool mayHoldExperiment() const;

  // What the ending did, for a status line or after "tune: ":
  // "the set in force is back on the board", "the best set is on the
  // board", or, when the board may hold an experiment's set, "the port is
  // gone: the board may still hold K=2 Ti=0.5 Td=0 (the last set sent), not
  // the set in force" (an ON-OFF set as "ON-OFF, hysteresis 0.1 V"). Empty
  // while nothing was sent.
  std::string text() const;

 private:
  regSettings_float inForce_;
  std::optional<regSettings_float> lastSent_;
  std::optional<regSettings_float> best_;
  RestoreState state_ = RestoreState::Untouched;
};

// A set in the words the guard's texts use: "K=2 Ti=0.5 Td=0", or
// "ON-OFF, hysteresis 0.1 V".
std::string setWords(const regSettings_float& set);

}  // namespace kestrion
