#include "app/song_data.h"

#include "app/settings_keys.h"
#include "toolkit/app_paths.h"
#include "toolkit/text.h"

namespace utaba {

CSongData::CSongData() {
    // The folder of the help-file path is the executable's folder.
    iniPath = FolderOf(HelpFilePath()) + kPathSeparator + kSettingsFileName;
    wordFile = WordFilePathIn(ExecutableFolder());
}

std::string CSongData::ExecutableFolder() const {
    return FolderOf(iniPath);
}

std::string CSongData::BesideExecutable(const std::string& name) const {
    return ExecutableFolder() + kPathSeparator + name;
}

}  // namespace utaba
