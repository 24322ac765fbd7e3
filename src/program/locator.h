// The dispatch locator: finds, in the robot's main program image, the dispatch code of the
// recognition number that the user picks, and the program that it starts.
#pragma once

#include <cstdint>
#include <string>

#include "app/song_data.h"
#include "toolkit/dialog.h"

namespace utaba {

// The dispatch code is searched only in this many bytes from the start of the main image.
constexpr uint32_t kDispatchWindowSize = 0x30000;
// The first position of a handler address that is tried.
constexpr uint32_t kDispatchSearchStart = 0x28000;
// Bytes of the header that a splice puts in front of every program it writes.
constexpr int32_t kProgramHeaderSize = 9;

// Opens the main program image at `path` for reading, lets the user pick a recognition number
// (the picker starts at PROGRAM/BINARY_DISPATCH, default 23), and searches the dispatch window
// for that number's dispatch code and handler. On success returns R, the file offset (above 0)
// of the 4-byte operand of the handler's 0x82 instruction; then state.oldAddress holds the
// address A stored there, state.oldRoom the room for a program body behind a 9-byte header at
// A (from the header an earlier splice left there, or measured by the walk rules, possibly
// negative), state.roomMeasured tells which, and BINARY_DISPATCH holds the number. Returns 0
// when the file cannot be opened (message 113), no dispatch code is found (message 114) or the
// picker is cancelled (no message); the working state and the settings file are then
// unchanged. The file is closed on every path and never written. A file error after opening
// throws FileError.
int32_t LocateDispatch(CSongData& state, CDialog& dialog, const std::string& path);

}  // namespace utaba
