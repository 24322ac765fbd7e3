// The main and song program images that the benchmarks splice and search, made by the test
// builders, and the search of a main image file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "program/locator.h"
#include "program/song_program.h"
#include "support/program_builders.h"
#include "toolkit/byte_file.h"
#include "toolkit/file.h"

namespace utaba::bench {

// A typical main image: pseudo-random byte code with the dispatch code late in the window and
// the old program behind a header.
inline testing::Bytes TypicalMainImage(int32_t number) {
    testing::MainImageBuilder image(0x40000);
    uint32_t seed = 12345;
    for (uint8_t& b : image.bytes()) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    image.Dispatch(0x2F000, number, testing::kStdHandlerAt)
        .Fill(testing::kStdHandlerAt + 1, 11, 0x00)
        .DirectHandler(testing::kStdHandlerAt, testing::kStdProgramAt)
        .Header(testing::kStdProgramAt, 12000);
    return image.bytes();
}

// A song program image of the full 10000 bytes: jumps, starts, data, blocks, one-byte
// instructions.
inline testing::Bytes FullSongImage() {
    testing::ProgramBuilder program;
    while (program.size() + 40 < static_cast<size_t>(kProgramCapacity)) {
        program.Jump(static_cast<int32_t>(program.size()))
            .Data(0xC5, 1)
            .Branch(0x28000)
            .Block(8)
            .Short(3)
            .End()
            .Start(-1);
    }
    testing::Bytes bytes = program.bytes();
    bytes.resize(kProgramCapacity, 0x83);
    return bytes;
}

// The dispatch of one number located in the main image file, as the Write command reads it.
inline std::optional<DispatchSite> LocateInFile(const std::string& path, int32_t number) {
    CFile file;
    if (!file.Open(path, CFile::Mode::Read))
        return std::nullopt;
    OpenedByteFile bytes(file);
    std::optional<DispatchSite> site = LocateDispatch(bytes, number);
    file.Close();
    return site;
}

}  // namespace utaba::bench
