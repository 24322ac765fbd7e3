// The settings file store's reads and its single-key write, the same on every system: they
// stand on the system's side (detail::ReadProfileValue and WriteProfileStrings, in
// posix/settings_store_posix.cpp and win32/settings_store_win32.cpp).
#include "toolkit/settings_store.h"

#include "toolkit/settings_store_text.h"
#include "toolkit/text.h"

namespace utaba {

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& def, const std::string& path) {
    auto value = detail::ReadProfileValue(section, key, path);
    std::string_view text = value ? std::string_view(*value) : TrimProfileBlanks(def);
    return std::string(CutToCp932Bytes(text, kProfileBufferSize - 1));
}

int32_t GetProfileInt(const std::string& section, const std::string& key, int32_t def,
                      const std::string& path) {
    auto value = detail::ReadProfileValue(section, key, path);
    if (!value || value->empty())
        return def;
    return ProfileValueToInt(*value);
}

bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& path) {
    const ProfileEntry entry{section, key, value};
    return WriteProfileStrings(std::span(&entry, 1), path);
}

}  // namespace utaba
