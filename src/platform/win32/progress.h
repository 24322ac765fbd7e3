// Work that may take a while (a copy of a sound file), run while the window that started it
// stays painted, with a progress window once the work is not done at once.
#pragma once

#include <functional>
#include <string>

#include "commands/command_ui.h"
#include "toolkit/win32/win32_api.h"

namespace utaba::win32 {

// How long work runs before its progress window comes.
constexpr unsigned kProgressDelayMs = 500;

// Runs `work` on a thread of its own while this thread goes on dispatching messages with `owner`
// disabled, and `busy` true so that its host drops the commands that reach it all the same. When
// the work is not done after kProgressDelayMs, a progress window that says `text` stands over
// `owner` until it is, with the percentage that the work tells its progress and キャンセル;
// that button, Escape and the close box make the progress return false. What the work throws
// is thrown again here, once `owner` is back as it was. Where no thread can be had, the work
// runs here, without a window.
void RunWithProgress(HWND owner, const std::string& text, const ProgressStep& work, bool& busy);

}  // namespace utaba::win32
