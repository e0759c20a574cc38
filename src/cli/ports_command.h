// `kestrion-cli ports`: the serial ports present and the running
// kestrion-board programs, with what identifies each (port_list.h), as a
// table or as one JSON object.
//
// Contract: returns an exit code; a system enumeration that fails still
// lists the boards, and says so on `err`. Threading: the caller's.
#pragma once

#include <cstdio>

namespace kestrion::cli {

int runPorts(std::FILE* out, std::FILE* err, bool json);

}  // namespace kestrion::cli
