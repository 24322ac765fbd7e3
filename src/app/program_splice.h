// The Write command's road to STARTUP.BIN: the song program of the mode, the picker, the
// questions and the messages around the program layer's locator and splice.
#pragma once

#include <string>

namespace utaba {

class CDialog;
class CSongData;

// Loads the song program of the mode (VELM2/VELM_SONG.BIN, or VELM2/VELM_MULTI.BIN in jukebox
// mode, beside the executable), lets the user pick the recognition number (the picker starts at
// PROGRAM/BINARY_DISPATCH, default 23; the number found is remembered there), asks where the
// choice is the user's (messages 112 and 111), keeps a copy of the main program image at `path`
// in kBackupFolder beside the executable and splices the program into it. Shows 109 when the
// program was written and flushed; 113, 114, 110 or 116 for the step that failed; nothing when
// the user cancelled. A file error after opening throws FileError, after the image was put
// back.
void WriteSongProgram(CSongData& state, CDialog& dialog, const std::string& path);

// The song program image of the mode, in VELM2 beside the executable.
std::string SongProgramPath(const CSongData& state);

}  // namespace utaba
