/*
 * Maps faults to their command-line names and back by scanning one table, so a new fault needs a
 * single entry for both directions.
 */
#include "sim/faults.h"

#include <cstring>

namespace kestrion::sim {

namespace {

struct FaultEntry {
  Fault fault;
  const char* name;
};

constexpr FaultEntry kFaults[] = {
    {Fault::None, "none"},          {Fault::Silent, "silent"},
    {Fault::DropFrame, "drop"},     {Fault::CorruptFrame, "corrupt"},
    {Fault::Noise, "noise"},        {Fault::StrayWhileIdle, "stray"},
    {Fault::AckWrongId, "ack-id"},  {Fault::AckWrongCommand, "ack-cmd"},
    {Fault::NoEndMarker, "no-end"}, {Fault::CutStream, "cut"},
};

}  // namespace

const char* faultName(Fault fault) {
  for (const FaultEntry& e : kFaults) {
    if (e.fault == fault) return e.name;
  }
  return "none";
}

// The match is exact, case included: "Drop" is unknown, and *fault is written only on a match.
bool faultByName(const char* name, Fault* fault) {
  for (const FaultEntry& e : kFaults) {
    if (std::strcmp(e.name, name) == 0) {
      *fault = e.fault;
      return true;
    }
  }
  return false;
}

}  // namespace kestrion::sim
