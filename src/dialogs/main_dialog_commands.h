// The two commands of the main dialog's buttons, and the jobs that they read from the dialog.
#pragma once

#include <optional>
#include <string>

#include "commands/record_command.h"
#include "commands/splice_command.h"

namespace utaba {

class CDialog;
class CSongData;

// The record job of the main dialog's controls: the record they describe, in jukebox mode the
// count of edit kIdSongCount, the sound file of the last Load, and DATA_PATH to remember it in.
RecordJob RecordJobFromDialog(const CSongData& state, CDialog& dialog);

// The splice job of a Write to `path`: the song program of the mode beside the executable,
// the number remembered in the settings file, the copy kept beside the executable.
SpliceJob SpliceJobFor(const CSongData& state, const std::string& path);

// Button 3 "読込み": loads a sound file (its length into the sung part) or a song settings
// record into the dialog, and remembers its path.
void LoadCommand(CSongData& state, CDialog& dialog);
// The same for `path` as if it had been chosen in Load's file dialog (a file dropped on the
// window).
void LoadFile(CSongData& state, CDialog& dialog, const std::string& path);

// The name that Write's file dialog offers when nothing was written or loaded yet: SONG_DATA.BIN
// beside the remembered sound file, or in jukebox mode the first SONGnn.BIN (01 to 59) that is
// not in that folder yet (SONG01.BIN when all are).
std::string SuggestedRecordPath(const CSongData& state);

// Button 4 "書出し": writes the song settings record, the jukebox count and the sound copy to
// the card, or splices the song program into a file named STARTUP.BIN. Returns the file chosen
// in Write's dialog, whether the Write succeeded or not (a failed one may have written part of
// it); nothing when the dialog was cancelled.
std::optional<std::string> WriteCommand(CSongData& state, CDialog& dialog);

}  // namespace utaba
