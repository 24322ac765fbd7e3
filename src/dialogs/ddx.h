// Data exchange of an edit with a whole number and its range check, as dialogs use it.
#pragma once

#include <cstdint>

namespace utaba {

class CDialog;

// Into the control (`save` false): shows `value` in signed decimal in edit `id`. Out of the
// control (`save` true): reads the first 63 characters of the edit as one "%d" scan does
// (toolkit/numbers.h ScanDecimal). A text without a number shows message 61712; a value outside
// `min` to `max` shows message 61714 with the bounds; in both cases the focus goes to the edit
// with its whole text selected and the result is false. Otherwise `value` is set; true.
bool ExchangeIntInRange(CDialog& dialog, bool save, int id, int32_t& value, int32_t min,
                        int32_t max);

}  // namespace utaba
