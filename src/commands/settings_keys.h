// Every key of the settings file Utaba.ini, with its default, in one place, and the readers
// and writers that every command uses for them.
#pragma once

#include <cstdint>
#include <string>

namespace utaba {

struct SettingKey {
    const char* section;
    const char* key;
    const char* defaultText;  // what a missing key reads as
};

// Path of the last song settings file. The file dialogs of Load and Write read it with the
// working state's path as the default instead.
constexpr SettingKey kKeyDataPath{"PROGRAM", "DATA_PATH", ""};
// Path of the last sound file (read with the working state's path as the default).
constexpr SettingKey kKeySoundPath{"PROGRAM", "SOUND_PATH", ""};
// Recognition number last used for a splice.
constexpr SettingKey kKeyBinaryDispatch{"PROGRAM", "BINARY_DISPATCH", "23"};
// "1" for jukebox mode, "0" for single-song mode.
constexpr SettingKey kKeyMulti{"MODE", "MULTI", "0"};
// Jukebox song count shown in edit kIdSongCount.
constexpr SettingKey kKeyCount{"MODE", "COUNT", "1"};

constexpr const char* kSettingsFileName = "Utaba.ini";

// The text of `key` in the settings file `iniPath`, or its default.
std::string ReadSetting(const SettingKey& key, const std::string& iniPath);
// The same with `fallback` in place of the key's default.
std::string ReadSetting(const SettingKey& key, const std::string& iniPath,
                        const std::string& fallback);
// The number of `key`, or the number of its default.
int32_t ReadSettingInt(const SettingKey& key, const std::string& iniPath);
// Writes `value` for `key`. A settings file that cannot be written is not reported: the
// command that remembers something has done its job already.
void WriteSetting(const SettingKey& key, const std::string& value, const std::string& iniPath);

}  // namespace utaba
