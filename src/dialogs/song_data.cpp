/*
 * Holds the main dialog's working state, with its fixed files located beside the executable.
 */
#include "dialogs/song_data.h"

#include "commands/settings_keys.h"
#include "toolkit/app_paths.h"
#include "toolkit/text.h"

namespace utaba {

CSongData::CSongData() {
    iniPath = JoinPath(ExecutableFolder(), kSettingsFileName);
    // Only the path is set here; the words are loaded when the picker first needs them.
    wordList.wordFile = WordFilePathIn(ExecutableFolder());
}

std::string CSongData::BesideExecutable(const std::string& name) const {
    return JoinPath(ExecutableFolder(), name);
}

void CSongData::ReleaseBuffers() {
    songProgram.programImage.reset();
    songProgram.relocTable.reset();
    wordList.words.reset();
    // Zeroed together with the words, so that no index passes a check against the old count.
    wordList.wordCount = 0;
}

}  // namespace utaba
