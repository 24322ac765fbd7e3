// Where the front end's windows stand and how wide their texts are: helpers that the dialog
// host, its services and the progress window share.
#pragma once

#include <vector>

#include "res/templates.h"
#include "toolkit/win32/win32_api.h"

namespace utaba::win32 {

// The program's module: its resources, and the owner of every window it makes.
HINSTANCE Instance();

// Moves `window` so that it stands centred over `owner` (size, z-order and activation kept).
void CentreOver(HWND window, HWND owner);

// Where the dialog's font is wider than the one the template was laid out for (a stand-in for
// "MS UI Gothic"), a text of `dialog` that would be cut grows to its full width, as far as the
// next control on its row or the dialog's edge. `t` is the template that `dialog` was built from,
// `items` the dialog's items in their order (ItemsOf).
void FitTexts(HWND dialog, const res::DialogTemplate& t, const std::vector<HWND>& items);

// The items of `dialog` in the order the dialog manager made them, the template's order.
std::vector<HWND> ItemsOf(HWND dialog);

// The height of a list entry: a line of the dialog's font and a pixel above and below.
int EntryHeight(HWND dialog);

}  // namespace utaba::win32
