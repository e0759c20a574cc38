// Writing a whole file so that readers see the previous file or the new one,
// never a part: a temporary beside the target, written, committed to the
// device, then moved over the target.
//
// Contract: returns true only when every byte is in place. On failure the
// temporary is removed and the previous file is as it was. Where no
// temporary can be made beside the target (see ExportFiles), only a target
// with no content to keep (a device) is written in place; anything else
// fails. On failure `*systemError` (when given) is the errno of the step that
// failed, 0 when it set none. Threading: the caller's.
#pragma once

#include <cstddef>

#include "model/export_files.h"

namespace kestrion {

bool writeFileAtomically(const char* path, const void* bytes, std::size_t size, ExportFiles& files,
                         int* systemError = nullptr);

}  // namespace kestrion
