// Port names as the user types them, and the devices they stand for.
//
//   USB0 -> /dev/ttyUSB0   ACM0 -> /dev/ttyACM0   S0 -> /dev/ttyS0
//   COM1 -> /dev/ttyS0 (COMn is the n-th serial port, counted from 1)
//   ttyXXX -> /dev/ttyXXX, as written
//   any other name -> an alias in the user's runtime folder (kestrion-board
//   puts BRD0, BRD1, ... there: symlinks to its pseudo-terminals)
// Letters are taken in either case except in the tty form. A name holding
// '/' or "..", an empty name or one with other characters than letters,
// digits, '_' and '-' is refused.
//
// Contract:
// - Errors: functions return an empty string or false; nothing is reported.
// - Threading: no state; safe from any thread.
#pragma once

#include <string>

namespace kestrion {

// The folder of this user's aliases: $XDG_RUNTIME_DIR/kestrion, or
// /tmp/kestrion-<uid> without a runtime dir.
std::string defaultAliasFolder();

// True when `folder` is a real directory of this user that nobody else may
// enter (mode 0700): only then are its aliases believed.
bool aliasFolderIsPrivate(const std::string& folder);

// Creates `folder` with mode 0700 when missing; true when it is usable.
bool prepareAliasFolder(const std::string& folder);

// The device path for a typed name (at most its first 7 characters count);
// empty when the name is refused or names an alias that does not exist.
std::string devicePathFor(const char* typedName, const std::string& aliasFolder);

struct AliasLink {
  std::string name;   // empty when no name could be had
  bool made = false;  // linked by this call: the caller removes it when done
};

// Links the first free name of <prefix>0..<prefix>99 in `folder` to
// `target`. A name whose link points nowhere (left by a program that did not
// end cleanly) is free; with `reuseSame`, a link that already points at
// `target` serves as it is.
AliasLink linkFirstFreeName(const std::string& folder, const std::string& prefix,
                            const std::string& target, bool reuseSame);

// Links the first free name of BRD0..BRD99 in `folder` (made private) to
// `target`; returns the name, or empty when none could be made.
std::string createBoardAlias(const std::string& folder, const std::string& target);

// Removes the alias `name` from `folder` if it is still a symlink.
void removeAlias(const std::string& folder, const std::string& name);

}  // namespace kestrion
