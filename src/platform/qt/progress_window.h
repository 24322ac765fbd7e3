// The progress window of a long step (a sound copy): how far it is, in percent, and キャンセル.
#pragma once

#include <string>

#include "commands/command_ui.h"

class QWidget;

namespace utaba::qt {

// Runs `work` on a thread of its own while the program's windows keep painting but take no
// input but the progress window's. Once the work has run for `delayMs`, a window over `owner`
// names `text` and shows the percentage that the work tells its progress, with キャンセル;
// that button, Escape and the window's close box cancel: the progress then returns false. The
// window cannot be closed otherwise while the work runs. What the work throws is thrown again
// here.
void RunWithProgressWindow(QWidget* owner, const std::string& text, const ProgressStep& work,
                           int delayMs);

}  // namespace utaba::qt
