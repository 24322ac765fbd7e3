// Builders of byte-code fixtures for the program splicing tests, fuzz targets and benchmarks:
// song program images instruction by instruction, main program images with dispatch code and
// handlers at chosen places, old programs with and without a header, and a scene that puts them
// into a temporary folder. No test framework is used here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "program/locator.h"
#include "program/song_program.h"
#include "support/temp_dir.h"

namespace utaba::testing {

using Bytes = std::vector<uint8_t>;

// Stores `value` little-endian at `at`, growing `bytes` as needed.
void PutLe32(Bytes& bytes, size_t at, int32_t value);
// The 32-bit little-endian value at `at`.
int32_t GetLe32(const Bytes& bytes, size_t at);
// The four little-endian bytes of `value`.
Bytes Le32Bytes(int32_t value);

// A program image built instruction by instruction.
class ProgramBuilder {
  public:
    ProgramBuilder& Jump(int32_t address) { return Op5(0x81, address); }
    ProgramBuilder& Start(int32_t address) { return Op5(0x82, address); }
    ProgramBuilder& Branch(int32_t address) { return Op5(0xE0, address); }
    // 8C or C4 to CF with four data bytes.
    ProgramBuilder& Data(uint8_t opcode, int32_t value = 0) { return Op5(opcode, value); }
    // 90, four data bytes, the count and `count` bytes of `fill`.
    ProgramBuilder& Block(uint8_t count, uint8_t fill = 0x81);
    ProgramBuilder& Short(uint8_t second) { return Raw({0x88, second}); }
    ProgramBuilder& End() { return Raw({0x83}); }
    ProgramBuilder& Raw(const Bytes& raw);

    size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }

  private:
    ProgramBuilder& Op5(uint8_t opcode, int32_t operand);
    Bytes bytes_;
};

// A main program image of zero bytes (each a one-byte instruction) with parts put at chosen
// file offsets. Every put grows the image as needed.
class MainImageBuilder {
  public:
    explicit MainImageBuilder(size_t length) : bytes_(length, 0) {}

    // The dispatch pattern for `number` with handler address `handler` at position `i` (the
    // position of the handler address; the pattern begins at i - 7).
    MainImageBuilder& Dispatch(uint32_t i, int32_t number, int32_t handler);
    // A handler at `t` whose 0x82 stands at t + 10, starting `program`. R is t + 11.
    MainImageBuilder& DirectHandler(int32_t t, int32_t program);
    // A handler at `t` that jumps from t + 11 to `h`, where the 0x82 stands at h + 10.
    MainImageBuilder& JumpHandler(int32_t t, int32_t h, int32_t program);
    // A handler at `t` with the eleven-byte prefix (x, C4 d32, `mode` d32 with `mode` CC or CD);
    // with `jumpTo` an 0x81 at t + 11 goes to it, else the handler goes on at t + 11. The 0x82
    // is put at the place where the handler continues + 10.
    MainImageBuilder& PrefixedHandler(int32_t t, uint8_t mode, std::optional<int32_t> jumpTo,
                                      int32_t program);
    // A program header at `a`: 81, a + 9, `room`.
    MainImageBuilder& Header(int32_t a, int32_t room);
    // A program at `a` that the measuring walk finds to end at a + room + 9 (so its measured
    // room is `room`, at least -3): E0 to its last byte, zero bytes, 83.
    MainImageBuilder& MeasuredProgram(int32_t a, int32_t room);
    MainImageBuilder& Put(size_t at, const Bytes& part);
    MainImageBuilder& Fill(size_t at, size_t count, uint8_t value);

    Bytes& bytes() { return bytes_; }

  private:
    Bytes bytes_;
};

// Where the standard main image keeps its parts.
constexpr uint32_t kStdDispatchAt = 0x28100;  // position of the handler address
constexpr int32_t kStdHandlerAt = 0x1000;
constexpr int32_t kStdR = kStdHandlerAt + 11;
constexpr int32_t kStdProgramAt = 0x2000;
constexpr size_t kStdMainLength = 0x29000;

// The standard main image: dispatch for `number` at kStdDispatchAt, a direct handler at
// kStdHandlerAt starting the old program at `programAt`, the rest zero bytes.
MainImageBuilder StandardMainImage(int32_t number, int32_t programAt = kStdProgramAt,
                                   size_t length = kStdMainLength);

// A worst case for the dispatch search: the pattern for `number` at every seventh position of
// the window, each with a handler that leads nowhere.
Bytes NearMatchWindow(int32_t number);
// The same with the longest handler that leads nowhere: the prefix, its jump, a second jump,
// and no 0x82 behind it (`number` below 200).
Bytes DeadChainWindow(int32_t number);

// A temporary folder for a main program image STARTUP.BIN and a song program image
// VELM2/VELM_SONG.BIN, with the song program as loaded.
class SpliceScene {
  public:
    SpliceScene();

    // Writes the main program image / a song program image into the folder.
    void WriteMain(const Bytes& bytes) const;
    void WriteSong(const Bytes& bytes) const;
    Bytes Main() const;
    // Puts `bytes` into `program` as if they had been loaded (any length, in a buffer of exactly
    // that size, so that a sanitizer sees a read past it).
    void Load(const Bytes& bytes);
    // The image of `program` as it stands.
    Bytes Loaded() const;

    TempDir dir;
    SongProgram program;
    std::string mainPath;  // .../STARTUP.BIN
    std::string songPath;  // .../VELM2/VELM_SONG.BIN
};

}  // namespace utaba::testing
