/*
 * Derives the names of a record's companion files from the record's own path, and the numbered
 * names of jukebox records.
 */
#include "songdata/card_files.h"

#include "toolkit/text.h"

namespace utaba {

std::string SongCountPathBeside(const std::string& recordPath) {
    return FolderWithSeparator(recordPath) + kSongCountName;
}

std::string SoundCopyPathFor(const std::string& recordPath, bool jukebox) {
    if (jukebox)
        return WithoutExtension(recordPath) + ".wav";
    return FolderWithSeparator(recordPath) + kSingleSoundCopyName;
}

std::string JukeboxRecordName(int n) {
    const std::string digits = std::to_string(n);
    // Pads to two digits: 5 gives SONG05.BIN, 12 gives SONG12.BIN.
    return "SONG" + std::string(digits.size() < 2 ? 1 : 0, '0') + digits + ".BIN";
}

}  // namespace utaba
