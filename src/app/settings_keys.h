// Every key of the settings file Utaba.ini, in one place.
#pragma once

namespace utaba {

struct SettingKey {
    const char* section;
    const char* key;
};

// Path of the last song settings file. Default: empty at start-up, the current dataPath in
// the Write command.
constexpr SettingKey kKeyDataPath{"PROGRAM", "DATA_PATH"};
// Path of the last sound file. Default: the current soundPath.
constexpr SettingKey kKeySoundPath{"PROGRAM", "SOUND_PATH"};
// Recognition number last used for a splice. Default 23.
constexpr SettingKey kKeyBinaryDispatch{"PROGRAM", "BINARY_DISPATCH"};
constexpr int kDefaultBinaryDispatch = 23;
// "1" for jukebox mode, "0" for single-song mode. Default 0.
constexpr SettingKey kKeyMulti{"MODE", "MULTI"};
// Jukebox song count shown in edit 1013. Default 1.
constexpr SettingKey kKeyCount{"MODE", "COUNT"};

constexpr const char* kSettingsFileName = "Utaba.ini";

}  // namespace utaba
