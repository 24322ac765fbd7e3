// The in-memory dialog template (DLGTEMPLATEEX) of one of the program's template tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "res/templates.h"

namespace utaba::win32 {

// The template as the system's dialog functions take it: dialog units, the template's font
// (with DS_SHELLFONT for "MS Shell Dlg"), every control in creation order with its style.
// The buffer is DWORD-aligned. A window that `takesDrops` has WS_EX_ACCEPTFILES from its
// creation, as DragAcceptFiles would give it, without loading the shell.
std::vector<uint32_t> BuildDialogTemplate(const res::DialogTemplate& t, bool takesDrops = false);

// Control numbers of the progress window.
// Its button `cancel` is res::kIdCancel (IDCANCEL).
enum ProgressControl : int { kProgressText = 100, kProgressBar = 101, kProgressPercent = 102 };

// The progress window of work that takes a while: `caption`, then one line of `text` over a
// progress bar with the percentage beside it, and the button `cancel`, in the main dialog's
// font. Its close box cancels too. It is not visible when it is created.
std::vector<uint32_t> BuildProgressTemplate(const std::string& caption, const std::string& text,
                                            const std::string& cancel);

}  // namespace utaba::win32
