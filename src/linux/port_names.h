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
// A board's alias (BRDn) is believed only while its board lives: the board
// holds BRDn.lock beside the link locked (flock), which goes with the process
// however it ends, and the lock file names the pty the board made. An alias
// whose board is gone, or whose link no longer leads to that pty, is stale:
// it is removed and opens nothing, since its pty's number may by now belong
// to another program's terminal.
//
// Contract:
// - Errors: functions return an empty string or false, and a PortProblem
//   where they say so; nothing is printed.
// - Threading: no state of their own; safe from any thread.
#pragma once

#include <string>

namespace kestrion {

// Aliases of one kind are numbered 0 to kMaxAliases - 1.
constexpr int kMaxAliases = 100;

// The folder of this user's aliases: $XDG_RUNTIME_DIR/kestrion, or
// /tmp/kestrion-<uid> without a runtime dir.
std::string defaultAliasFolder();

// True when `folder` is a real directory of this user that nobody else may
// enter (mode 0700): only then are its aliases believed.
bool aliasFolderIsPrivate(const std::string& folder);

// Creates `folder` with mode 0700 when missing; true when it is usable.
bool prepareAliasFolder(const std::string& folder);

// Why a typed name opens nothing.
enum class PortProblem {
  None,
  BadName,           // refused as typed ('/', "..", odd characters)
  NoSuchAlias,       // no alias of that name
  FolderNotPrivate,  // the alias folder is not this user's 0700 folder
  StaleBoard,        // the alias's board is gone; the alias was removed
  NotASerialDevice,  // the alias leads to something that is no tty
};

// The device path for a typed name (at most its first 7 characters count);
// empty, with the reason in `problem` when given, when the name is refused
// or names an alias that cannot be believed. A stale board alias is removed.
std::string devicePathFor(const char* typedName, const std::string& aliasFolder,
                          PortProblem* problem = nullptr);

// One line for the user on why `typedName` opens nothing, e.g.
// "No emulated board behind BRD0 (stale name removed)."; empty for None.
std::string portProblemText(PortProblem problem, const char* typedName,
                            const std::string& aliasFolder);

// A board's alias for as long as the object lives: the link BRDn -> its pty
// and the locked BRDn.lock that vouches for it. The destructor removes both.
class BoardAlias {
 public:
  BoardAlias() = default;
  ~BoardAlias() { remove(); }
  BoardAlias(const BoardAlias&) = delete;
  BoardAlias& operator=(const BoardAlias&) = delete;

  // Takes the first of BRD0..BRD99 in `folder` that no live board holds (a
  // stale one included) and links it to `pty`; false, with errno, when
  // none could be taken.
  bool create(const std::string& folder, const std::string& pty);
  // Removes the link and the lock; the name is free again.
  void remove();
  const std::string& name() const { return name_; }

 private:
  std::string folder_, name_;
  int lockFd_ = -1;
};

struct AliasLink {
  std::string name;   // empty when no name could be had
  bool made = false;  // linked by this call: the caller removes it when done
};

// Links the first free name of <prefix>0..<prefix>99 in `folder` to
// `target`, for names that need no live owner (the command line's DEVn). A
// name whose link points nowhere (left by a program that did not end
// cleanly) is free; with `reuseSame`, a link that already points at `target`
// serves as it is. Boards take their names through BoardAlias.
AliasLink linkFirstFreeName(const std::string& folder, const std::string& prefix,
                            const std::string& target, bool reuseSame);

// Removes the alias `name` from `folder` if it is still a symlink.
void removeAlias(const std::string& folder, const std::string& name);

}  // namespace kestrion
