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

// The search of LocateDispatch over the `size` bytes read from the main image's start: tries
// each handler address position from kDispatchSearchStart up to the end of the window (or of the
// bytes read), in rising order, for the eleven-byte pattern of `number` (its two low bytes, 0,
// 0, D1 D9 E0, the handler address T) and follows the handler from T to an 0x82 instruction,
// over an optional C4/CC or C4/CD prefix with its jump and one 0x81 jump. Returns R, the
// position (above 0) of that instruction's operand, for the first position that leads to one;
// 0 when none does. Reads only inside the `size` bytes, whatever addresses the bytes hold.
int32_t FindDispatch(const uint8_t* window, uint32_t size, int32_t number);

namespace detail {
// FindDispatch without the vector compare: memchr for each E0, then the pattern byte by byte.
// The build uses it where the processor has no vector unit the search knows; tests check it
// against the same reference as FindDispatch.
int32_t FindDispatchPortable(const uint8_t* window, uint32_t size, int32_t number);
}  // namespace detail

// The room of an old program that has no header: `code` holds the `size` bytes read from its
// address `address` on. Walks them by the walk rules, keeping the farthest target past the
// program's start of any 0x81 or 0xE0; the program ends at the first instruction boundary f at
// which an 0x81 stands five bytes back or an 0x83 one byte back and every such target lies
// before f. Returns f - 9, or size - 9 when no end is found (an instruction cut off by the end
// ends the walk).
int32_t MeasureRoom(const uint8_t* code, uint32_t size, int32_t address);

}  // namespace utaba
