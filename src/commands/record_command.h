// The Write command for a record: the song settings record, in jukebox mode the song count
// beside it, and the sound copy; and a whole jukebox card as a loop over it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "songdata/song_settings.h"

namespace utaba {

class CommandUi;

// One record to write, as the front end read it from its controls or flags.
struct RecordJob {
    std::string recordPath;  // full path of the record
    SongSettings record;
    // Jukebox naming: the sound copy takes the record's name with ".wav" (else VELM_SONG.wav).
    bool jukebox = false;
    // The song count as typed, written to SONG_NO.BIN beside the record; none: no count file.
    std::optional<uint32_t> count;
    std::string soundPath;  // the sound file to copy beside the record; empty: none
    // The song length is the sound's: probed from soundPath before anything is written
    // (kMsgSoundReadFailed, and nothing written, when it gives none); the record keeps its low
    // 16 bits.
    bool songLengthFromSound = false;
    std::string rememberIn;  // settings file whose DATA_PATH remembers the record; empty: none
    // Where a file that the write replaces (the record, the count, the sound copy) is kept
    // first; empty: no copies are kept.
    std::string keptCopiesFolder;
};

// What a WriteRecord left on the card.
struct RecordOutcome {
    bool recordWritten = false;
    bool countWritten = false;  // false also when no count was asked for
    bool soundCopied = false;   // false also when there was no sound to copy
    bool failed = false;        // a step failed and said so
};

// With job.songLengthFromSound, probes the sound first (kMsgSoundReadFailed and nothing written
// when it has no length). Before each file that it replaces, keeps a copy of it in
// job.keptCopiesFolder (a copy that cannot be made only warns). Writes `job`'s record
// (kMsgWriteFailed when it cannot be), then the count (kMsgJukeboxCountRange and
// kMsgJukeboxWriteFailed for a count outside 1 to 59, kMsgJukeboxWriteFailed when the count file
// cannot be written; the command goes on), remembers the record's path, then copies the sound
// file beside the record with a progress step (kMsgSoundCopyFailed when the copy fails or the
// record was written over the sound file itself, else kMsgCopyAndWriteDone; kMsgWriteDone when
// there is no sound). A file error after a file was opened throws FileError.
RecordOutcome WriteRecord(const RecordJob& job, CommandUi& ui);

// Writes the count file `path` with `count` as typed, after keeping a copy of the old one in
// `keptCopiesFolder` (none when empty): kMsgJukeboxCountRange and kMsgJukeboxWriteFailed when
// the count is outside 1 to 59, kMsgJukeboxWriteFailed when the file cannot be written. True
// when written.
bool WriteJukeboxCount(uint32_t count, const std::string& path, const std::string& keptCopiesFolder,
                       CommandUi& ui);

// A whole jukebox card: songs `first`, `first` + 1, ... from the sound files `sounds`, each
// record SONGnn.BIN with its sound copy SONGnn.wav in `folder`, and the count last, so that it
// never names a song that is not on the card.
struct JukeboxJob {
    std::string folder;
    std::vector<std::string> sounds;  // full paths
    int first = 1;
    SongSettings record;           // the tempo and eye colour of every song; the lengths are probed
    std::string keptCopiesFolder;  // as RecordJob's
};

// One song of a jukebox card as written.
struct JukeboxSong {
    std::string recordPath;
    std::string soundPath;
    uint64_t soundLength = 0;  // as probed, in tenths of a second; the record keeps 16 bits
};

// Why a jukebox card was refused before any sound was read or any file written.
enum class JukeboxRefusal {
    None,
    // The first song number is not from 1 to 59. Nothing is said: the front end that took the
    // number says it as it says any other number it cannot take.
    FirstOutOfRange,
    TooManySongs,  // the last song would be above 59: kMsgJukeboxCountRange
    NoFolder,      // the card's folder is not there: the file-not-found message with its path
};

struct JukeboxOutcome {
    std::vector<JukeboxSong> written;  // songs whose record and sound copy are on the card
    bool countWritten = false;
    bool failed = false;  // refused, or a step failed and said so
    JukeboxRefusal refusal = JukeboxRefusal::None;
};

// Checks the job first: the song numbers from 1 to 59 and the card's folder (the refusals
// above). Then probes every sound (kMsgSoundReadFailed and nothing written when one has no
// length), writes the songs in turn, stopping at the first that fails, then the count.
JukeboxOutcome WriteJukeboxCard(const JukeboxJob& job, CommandUi& ui);

}  // namespace utaba
