#include <string>
#include <vector>

#include "toolkit/win32/win32_api.h"

namespace utaba {

std::string SystemExecutablePath() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return {};
        // A full buffer means the path was cut; try again with more room.
        if (n < buf.size())
            return win32::Narrow(std::wstring_view(buf.data(), n));
        buf.resize(buf.size() * 2);
    }
}

}  // namespace utaba
