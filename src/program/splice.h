// The song program loader and the splice writer: a song program image is read into the working
// state and written into the robot's main program image, over the program that a recognition
// word starts or appended to the end of the file, with its addresses moved to its new place.
#pragma once

#include <cstdint>
#include <string>

#include "app/song_data.h"
#include "toolkit/dialog.h"

namespace utaba {

// The folder beside the executable where a copy of the main image is kept before a splice.
constexpr const char* kBackupFolder = "backups";

// Zero bytes written behind an appended program; they are counted in its header's room.
constexpr int32_t kAppendPadding = 256;

// The 9-byte header in front of every program a splice writes: a 0x81 jump to `start` (the
// header's own offset + 9, the program's first byte) over `room`, the bytes a program body may
// take from `start` on.
struct ProgramHeader {
    int32_t start;
    int32_t room;
};

// Reads the first kProgramCapacity bytes (or the whole file when shorter) of the song program
// image at `path` into state.programImage (made on first use) and sets state.programLength.
// False after message 113 when the file cannot be opened or is empty; the working state then
// keeps its previous program length. A file error after opening throws FileError.
bool LoadSongProgram(CSongData& state, CDialog& dialog, const std::string& path);

// Writes the song program that LoadSongProgram has just loaded into the main program image at
// `path`, in place of the program that the recognition number the user picks starts
// (LocateDispatch). The program goes in place when it fits the old program's room (with a new
// header after Yes to message 111 when the room was measured), else it is appended at the end
// E after OK to message 112 (and after No to message 111): header, relocated program and 256
// zero bytes first and flushed to the card, and only then the dispatch operand redirected to E
// and flushed, so the robot never starts a program that is not wholly on the card. Before the
// first write a copy of the image is kept in kBackupFolder beside the executable (when it can
// be made); when a write or flush fails, the old bytes and length are written back and flushed
// before the FileError goes on. Returns true when the program was written and flushed;
// false after message 110 (the file cannot be opened for writing) or 116 (relocation table
// full), after LocateDispatch's message, or without one when the user cancelled; on every false
// result the main image is unchanged. state.programImage keeps the image as loaded, whatever
// happens. A file error after opening throws FileError.
bool SpliceSongProgram(CSongData& state, CDialog& dialog, const std::string& path);

}  // namespace utaba
