// The files a run of kestrion-cli will write, checked before the board is
// touched or anything is written: every name can be a file of its kind in a
// folder that is there, and no output is the same file as another output or
// as an input the same command reads.
//
// Contract:
// - Errors: checkOutputs returns false with a one-line reason in `error`
//   (exit 2: nothing was sent, nothing written).
// - Same file: as the system knows it (file_identity.h); a file not yet
//   made is known by its folder and its own name.
// - Across commands, an export of one command never is a plot image of
//   another; an export read by a later analyze or plot is what the user
//   means and is allowed.
// - Threading: no state.
#pragma once

#include <string>

#include "cli/cli_args.h"

namespace kestrion::cli {

bool checkOutputs(const Options& options, std::string& error);

}  // namespace kestrion::cli
