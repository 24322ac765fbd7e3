// The splice writer: a song program image is written into the robot's main program image, over
// the program that a recognition number starts or appended to the end of the file, with its
// addresses moved to its new place. The decision is the caller's (a callback), the writes are a
// plan that runs over the card's file or over bytes in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "program/locator.h"
#include "program/song_program.h"
#include "program/splice_question.h"
#include "toolkit/byte_file.h"

namespace utaba {

// Zero bytes written behind an appended program; they are counted in its header's room.
constexpr int32_t kAppendPadding = 256;

// The 9-byte header in front of every program a splice writes: a 0x81 jump to `start` (the
// header's own offset + 9, the program's first byte) over `room`, the bytes a program body may
// take from `start` on.
struct ProgramHeader {
    int32_t start;
    int32_t room;
};

// Answers `question` for a program of `programLength` bytes and an old room of `room` bytes.
using SpliceDecider =
    std::function<SpliceAnswer(SpliceQuestion question, int32_t programLength, int32_t room)>;

// Where the song program goes.
enum class Placement {
    Appended,          // at the end E, behind a new header; the dispatch operand then names E
    InPlaceNewHeader,  // over the measured old program at A, behind a new header at A
    InPlace,           // behind the header that is at A already
};

// Settles where a program of `programLength` bytes goes, asking `decide` where the choice is the
// user's: a program above the room can only be appended (DoesNotFit), one that fits a measured
// room may go in place or be appended (OverwriteOrAppend), one that fits behind a header goes
// there without a question. Nothing when the answer is Cancel (or Overwrite to DoesNotFit).
// After Append to OverwriteOrAppend the site's room is 0 and no longer measured, so an empty
// program is then "written" in place, which writes nothing.
std::optional<Placement> DecidePlacement(int32_t programLength, DispatchSite& site,
                                         const SpliceDecider& decide);

// One write of a splice: `bytes` at `offset`.
struct SpliceWrite {
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
};

// The highest file offset at which a spliced program may start: the dispatch operand and the
// header's `start` are signed 32-bit addresses.
constexpr uint64_t kLastReachableAddress = 0x7FFFFFFF;

// What a splice writes, in the order the writes must reach the file, each flushed before the
// next, so that at every instant the dispatch operand names a whole program. For an append:
// the header, the relocated program and the padding at E, then E into the dispatch operand at
// R. In place, through a shadow copy at S (E, or the end of the program written in place when
// that lies further): the program appended at S as an append would write it, S into the
// operand, the header (when new) and the program relocated for A at A, A back into the
// operand, and then the file cut back to S. The card ends as the writes at A alone would
// leave it; the word never names the bytes at A while they change.
struct SplicePlan {
    Placement placement = Placement::InPlace;
    int32_t base = 0;         // the address of the program's first byte in the main image
    int32_t room = 0;         // the room that the program's header records
    uint64_t mainLength = 0;  // the main image's length before the splice
    std::vector<SpliceWrite> writes;
    // The length that the file is cut back to after the last write (the shadow copy's place),
    // flushed too; nothing when the file keeps what the writes gave it.
    std::optional<uint64_t> cutTo;
};

// Why no plan can be made.
enum class PlanRefusal {
    // The appended program would start past kLastReachableAddress (a main image of 2 GiB or
    // more), where the dispatch operand cannot name it.
    OutOfReach,
    // In place, the program itself is in reach, but its shadow copy at the file's end would
    // start past kLastReachableAddress.
    ShadowOutOfReach,
    // In place, the program or its new header would lie over the dispatch code that leads to
    // it (the old program's room holds it): the word would start a wild address or jump into
    // the song program.
    CoversDispatch,
};

// The plan for `program` (whose relocation table was scanned) at `site` by `placement`;
// `mainLength` is the main image's length E before the splice. Every recorded address but -1
// is moved by the base, with 32-bit wrap-around; the program's image is not changed. Nothing,
// with the reason in `refusal` when given, when the program cannot go there.
std::optional<SplicePlan> PlanSplice(const SongProgram& program, const DispatchSite& site,
                                     Placement placement, uint64_t mainLength,
                                     PlanRefusal* refusal = nullptr);

// The song program's image with every recorded address but -1 moved by `base` (32-bit
// wrap-around): the bytes that a splice writes for it when its first byte lands at `base`.
std::vector<uint8_t> RelocatedImage(const SongProgram& program, int32_t base);

// Bytes of the main image as they stand before a splice (what the locator has read already):
// `bytes` from file offset `offset` on.
struct KnownBytes {
    uint64_t offset = 0;
    std::span<const uint8_t> bytes;
};

// Carries out `plan` on `main` (a file open for reading and writing, or bytes in memory), write
// by write in its order, each flushed before the next begins, then the cut and its flush. The
// bytes under each write are read before it (taken from `known` where it holds them). Then every
// range that the writes leave in the file, and its length, are read back from the storage
// device (ByteFile::ReadBack) and compared with what was meant. When a step fails, the steps
// are taken back in reverse order, each put back and flushed before the one before it (a step
// that the one before depends on stays until that one is back), then the old length, flushed;
// as far as the file still lets it. The FileError then goes on. False, after the same undo,
// when what was read back differs: the card did not keep what was written.
bool ApplySplicePlan(ByteFile& main, const SplicePlan& plan, const KnownBytes& known = {});

// What the splice writer (SpliceSongProgram) did.
enum class SpliceWriteResult {
    Written,    // the song program is in the main image
    Cancelled,  // the answer was Cancel: nothing was written
    TableFull,  // the relocation table overflowed: nothing was written
    // The program would start past kLastReachableAddress (a main image of 2 GiB or more),
    // where the dispatch operand cannot name it: nothing was written.
    OutOfReach,
    // Written in place, the program is in reach but its shadow copy is not: nothing was written.
    ShadowOutOfReach,
    // Written in place, the program or its new header would cover the dispatch code that leads
    // to it: nothing was written.
    CoversDispatch,
    // The writes were made, but the card did not keep them (what was read back differs); they
    // were taken back as after a failed write.
    NotKept,
};

// The whole splice over `main` (a file open for reading and writing, or bytes in memory), after
// `site` was located in it: decides with `decide`, scans the program's relocations, plans, runs
// `beforeWriting` (where the caller keeps a copy of the file) and applies. Nothing is
// written on any outcome but Written and NotKept (whose writes were taken back). `plan`, when
// given, receives what was written; `known` are bytes of `main` that need not be read again. A file
// error throws FileError, after the file was put back as ApplySplicePlan does.
SpliceWriteResult SpliceSongProgram(ByteFile& main, SongProgram& program, DispatchSite site,
                                    const SpliceDecider& decide,
                                    const std::function<void()>& beforeWriting = {},
                                    SplicePlan* plan = nullptr, const KnownBytes& known = {});

}  // namespace utaba
