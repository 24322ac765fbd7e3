#include "commands/settings_keys.h"

#include "toolkit/settings_store.h"
#include "toolkit/settings_store_text.h"

namespace utaba {

std::string ReadSetting(const SettingKey& key, const std::string& iniPath) {
    return ReadSetting(key, iniPath, key.defaultText);
}

std::string ReadSetting(const SettingKey& key, const std::string& iniPath,
                        const std::string& fallback) {
    return GetProfileString(key.section, key.key, fallback, iniPath);
}

int32_t ReadSettingInt(const SettingKey& key, const std::string& iniPath) {
    return GetProfileInt(key.section, key.key, ProfileValueToInt(key.defaultText), iniPath);
}

void WriteSetting(const SettingKey& key, const std::string& value, const std::string& iniPath) {
    WriteProfileString(key.section, key.key, value, iniPath);
}

}  // namespace utaba
