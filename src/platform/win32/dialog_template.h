// The in-memory dialog template (DLGTEMPLATEEX) of one of the program's template tables.
#pragma once

#include <cstdint>
#include <vector>

#include "res/templates.h"

namespace utaba::win32 {

// The template as the system's dialog functions take it: dialog units, the template's font
// (with DS_SHELLFONT for "MS Shell Dlg"), every control in creation order with its style.
// The buffer is DWORD-aligned.
std::vector<uint32_t> BuildDialogTemplate(const res::DialogTemplate& t);

}  // namespace utaba::win32
