// The dispatch locator: finds, in the robot's main program image, the dispatch code of a
// recognition number and the program that it starts, and how much room that program offers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "toolkit/byte_file.h"

namespace utaba {

// The dispatch code is searched only in this many bytes from the start of the main image.
constexpr uint32_t kDispatchWindowSize = 0x30000;
// The first position of a handler address that is tried.
constexpr uint32_t kDispatchSearchStart = 0x28000;
// Bytes of the header that a splice puts in front of every program it writes.
constexpr int32_t kProgramHeaderSize = 9;

// Bytes of the main image from `first` through `last`, both file offsets; 64 bits wide, since
// a handler address may lie before the file's start.
struct ImageStretch {
    int64_t first = 0;
    int64_t last = 0;
    bool operator==(const ImageStretch&) const = default;
};

// The dispatch code that led the locator to a word's program, which the robot runs to start
// it: the pattern with its handler address, and each stretch of handler code that the search
// entered (at the handler address, behind the prefix, at every jump target it followed), from
// its first byte through the last byte read there, the bytes stepped over included. The 0x82
// instruction's operand closes the last stretch.
struct DispatchCode {
    static constexpr int kMaxStretches = 4;
    ImageStretch stretches[kMaxStretches];
    int count = 0;

    // True when any byte of the `length` bytes from `offset` on is dispatch code.
    bool Covers(uint64_t offset, uint64_t length) const;
};

// The program that a recognition number starts, as the locator found it.
struct DispatchSite {
    // R: the file offset (above 0) of the 4-byte operand of the handler's 0x82 instruction.
    int32_t operandOffset = 0;
    // A: the address stored there, where the old program (or its header) begins.
    int32_t oldAddress = 0;
    // The room for a program body behind a 9-byte header at A; may be negative.
    int32_t oldRoom = 0;
    // The room was measured by the walk rules; clear when it came from the header that an
    // earlier splice left at A.
    bool roomMeasured = false;
    // The dispatch code that leads to A: a splice never writes over it.
    DispatchCode code;
};

// One buffer of kDispatchWindowSize bytes serves the dispatch window and then the old program.
// It remembers which of the image's bytes it holds, so that a splice that follows need not
// read them again.
class LocatorBuffer {
  public:
    LocatorBuffer() : bytes_(std::make_unique_for_overwrite<uint8_t[]>(kDispatchWindowSize)) {}
    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }

    // The buffer now holds the `size` bytes of the image from file offset `offset` on.
    void Hold(uint64_t offset, uint32_t size) {
        heldOffset_ = offset;
        heldSize_ = size;
    }
    uint64_t HeldOffset() const { return heldOffset_; }
    std::span<const uint8_t> Held() const { return {bytes_.get(), heldSize_}; }

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint64_t heldOffset_ = 0;
    uint32_t heldSize_ = 0;
};

// Reads the dispatch window from `image`, whose position is at its start (a file just opened):
// its first kDispatchWindowSize bytes, or all of it when shorter. Returns the number read.
uint32_t ReadDispatchWindow(ByteFile& image, LocatorBuffer& buffer);

// The search over the `size` bytes read from the main image's start: tries each handler address
// position from kDispatchSearchStart up to the end of the window (or of the bytes read), in
// rising order, for the eleven-byte pattern of `number` (its two low bytes, 0, 0, D1 D9 E0, the
// handler address T) and follows the handler from T to an 0x82 instruction, over an optional
// C4/CC or C4/CD prefix with its jump and one 0x81 jump. Returns R, the position (above 0) of
// that instruction's operand, for the first position that leads to one; 0 when none does.
// Reads only inside the `size` bytes, whatever addresses the bytes hold. With `code`, a match
// also gives the dispatch code that led to it there.
int32_t FindDispatch(const uint8_t* window, uint32_t size, int32_t number,
                     DispatchCode* code = nullptr);

namespace detail {
// FindDispatch without the vector compare: memchr for each E0, then the pattern byte by byte.
// The build uses it where the processor has no vector unit the search knows; tests check it
// against the same reference as FindDispatch. `matchedAt`, when given, receives the position of
// the handler address that matched.
int32_t FindDispatchPortable(const uint8_t* window, uint32_t size, int32_t number,
                             uint32_t* matchedAt = nullptr);
}  // namespace detail

// The room of an old program that has no header: `code` holds the `size` bytes read from its
// address `address` on. Walks them by the walk rules, keeping the farthest target past the
// program's start of any 0x81 or 0xE0; the program ends at the first instruction boundary f at
// which an 0x81 stands five bytes back or an 0x83 one byte back and every such target lies
// before f. Returns f - 9, or size - 9 when no end is found (an instruction cut off by the end
// ends the walk).
int32_t MeasureRoom(const uint8_t* code, uint32_t size, int32_t address);

// The room of the old program at `address` of `image`: from the header an earlier splice left
// there (the four bytes at address + 1 hold address + 9), else measured over the bytes read
// from `address` on into `scratch`. An address before the file's start has no header and no
// bytes (room -9). Sets site.oldRoom and site.roomMeasured.
void SettleRoom(ByteFile& image, int32_t address, LocatorBuffer& scratch, DispatchSite& site);

// Finds the dispatch code of `number` in the `windowSize` bytes of the window in `buffer` and
// settles the room of the program it starts, reading `image` (the buffer then holds that
// program's bytes). The header and the old program's bytes are taken from the window where it
// holds them; only what lies past it is read. Nothing when no dispatch code for the number is
// found. A file error throws FileError.
std::optional<DispatchSite> LocateDispatch(ByteFile& image, LocatorBuffer& buffer,
                                           uint32_t windowSize, int32_t number);

// The same over a whole image: reads the window from its start first.
std::optional<DispatchSite> LocateDispatch(ByteFile& image, int32_t number);

}  // namespace utaba
