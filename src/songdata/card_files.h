// The names of the song data files on a memory card, and where each lies beside a record.
#pragma once

#include <string>

namespace utaba {

// The record of a single song; in jukebox mode a record may have any name (SONG01.BIN, ...).
constexpr const char* kSingleRecordName = "SONG_DATA.BIN";
// The jukebox count file, beside the records.
constexpr const char* kSongCountName = "SONG_NO.BIN";
// The sound copy of a single song, beside its record.
constexpr const char* kSingleSoundCopyName = "VELM_SONG.wav";

// The count file beside the record at `recordPath`: its folder and SONG_NO.BIN.
std::string SongCountPathBeside(const std::string& recordPath);

// The name under which the sound file is copied beside the record at `recordPath`:
// VELM_SONG.wav in its folder for a single song; in jukebox mode the record's own name with its
// extension replaced by ".wav" (SONG05.BIN gives SONG05.wav; a name without extension gets
// ".wav" added).
std::string SoundCopyPathFor(const std::string& recordPath, bool jukebox);

// The record name of jukebox song `n` (1 to 99): SONG01.BIN, SONG02.BIN, ...
std::string JukeboxRecordName(int n);

}  // namespace utaba
