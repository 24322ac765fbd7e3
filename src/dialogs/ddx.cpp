#include "dialogs/ddx.h"

#include "dialogs/dialog.h"
#include "toolkit/numbers.h"
#include "toolkit/text.h"

namespace utaba {

bool ExchangeIntInRange(CDialog& dialog, bool save, int id, int32_t& value, int32_t min,
                        int32_t max) {
    DialogHost& host = dialog.Host();
    if (!save) {
        host.SetInt(id, value);
        return true;
    }
    // The first 63 characters, cut on a character boundary.
    std::string text = host.GetText(id);
    std::string_view head = text;
    size_t pos = 0;
    for (int chars = 0; chars < 63 && pos < head.size(); ++chars)
        pos += CharLength(head, pos);
    auto number = ScanDecimal(head.substr(0, pos));
    if (!number) {
        dialog.ShowMessage(res::kMsgEnterInteger);
        host.FocusAndSelectAll(id);
        return false;
    }
    if (*number < min || *number > max) {
        dialog.ShowMessage(res::kMsgEnterIntegerRange, std::to_string(min), std::to_string(max));
        host.FocusAndSelectAll(id);
        return false;
    }
    value = *number;
    return true;
}

}  // namespace utaba
