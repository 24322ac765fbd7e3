// The modal services of the toolkit on Win32: message boxes, file dialogs and the colour
// chooser, each over the window that asks for it.
#pragma once

#include <optional>
#include <string>

#include "dialogs/dialog.h"
#include "toolkit/win32/win32_api.h"

namespace utaba::win32 {

// Shows `request` over `owner`, centred over it, with the application's name as caption;
// returns the button pressed (IDOK, IDCANCEL, IDYES or IDNO).
int ShowMessageBox(HWND owner, const MessageRequest& request);

// Shows an open or save dialog as `request` describes it (see FileDialogRequest); the chosen
// file's full path, or nothing when the user cancelled. No read-only box, and an existing file
// is taken without a question.
std::optional<std::string> ShowFileDialog(HWND owner, const FileDialogRequest& request);

// Shows the system's folder chooser over `owner`, opened on `initialFolder`; the chosen
// folder's full path, or nothing when the user cancelled.
std::optional<std::string> ShowFolderChooser(HWND owner, const std::string& initialFolder);

// Shows the colour chooser starting at `initial`; the chosen colour, or nothing on cancel. Its
// custom colours are kept from one opening to the next for the whole run.
std::optional<ColourRef> ShowColourChooser(HWND owner, ColourRef initial);

// The MessageBoxW flags for the buttons and icon of a message.
UINT MessageBoxFlags(res::Buttons buttons, res::Icon icon);

// "desc|pattern|desc|pattern|" as the NUL-separated, doubly NUL-ended filter of the file dialogs.
std::wstring FilterOf(const std::string& pairs);

}  // namespace utaba::win32
