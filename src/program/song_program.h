// The song program image as loaded, with its relocation table: the state of the program layer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "program/reloc_entry.h"
#include "toolkit/file.h"

namespace utaba {

// Room of the song program image buffer.
constexpr int32_t kProgramCapacity = 10000;

// The robot's main program on the card, into which a song program is spliced.
constexpr const char* kMainProgramName = "STARTUP.BIN";

// The song program image in `folder` (the executable's): VELM2/VELM_SONG.BIN for one song,
// VELM2/VELM_MULTI.BIN for the jukebox.
std::string SongProgramPathIn(const std::string& folder, bool jukebox);

// A song program image is laid out as if its first byte were at address 0. Both buffers are
// made on first use and reused until they are released.
struct SongProgram {
    std::unique_ptr<uint8_t[]> programImage;   // kProgramCapacity bytes, or none
    int32_t programLength = 0;                 // bytes of the image loaded
    std::unique_ptr<RelocEntry[]> relocTable;  // kRelocCapacity entries, or none
    int32_t relocCount = 0;                    // entries of the last scan

    // The image as loaded.
    std::span<const uint8_t> Image() const {
        return {programImage.get(), programImage ? static_cast<size_t>(programLength) : 0};
    }
};

// Why a song program image was not taken.
enum class SongProgramProblem {
    None,
    CannotOpen,  // the file cannot be opened
    Empty,       // it holds no byte: no program
    // It is longer than kProgramCapacity bytes and some byte past them is not zero: cut to
    // what the buffer holds, the robot would run part of a program.
    TooLong,
};

// Reads the song program image at `path` into program.programImage (made on first use) and
// sets programLength: the whole file, or its first kProgramCapacity bytes when every byte
// past them is zero (padding). A failure with its reason in words (the open's, "empty", or that
// the program is too long), and the problem in `problem` when given, when the file cannot be
// opened, is empty or is longer than that with something past the padding; the program is then
// unchanged. A file error after opening throws FileError.
FileResult LoadSongProgram(const std::string& path, SongProgram& program,
                           SongProgramProblem* problem = nullptr);

}  // namespace utaba
