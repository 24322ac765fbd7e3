// The command guard: every handler of a dialog runs inside it.
#pragma once

#include <functional>

#include "dialogs/dialog.h"
#include "toolkit/file.h"

namespace utaba {

// Runs `command`. A FileError that escapes it ends the command there and shows the toolkit's
// file-error text for its kind (61857 to 61870) with the file's path, OK button and error
// icon; a failed allocation shows the out-of-memory text. Returns false when either happened.
// The files that the command had open are closed as their objects go away.
bool RunGuarded(DialogHost& host, const std::function<void()>& command);

// The message that the guard shows for a file error.
MessageRequest FileErrorMessage(const FileError& error);

}  // namespace utaba
