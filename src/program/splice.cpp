#include "program/splice.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "program/relocation.h"
#include "program/walk.h"
#include "toolkit/file.h"

namespace utaba {
namespace {

// Appends the 9 header bytes to `out`.
void PutHeader(std::vector<uint8_t>& out, const ProgramHeader& header) {
    uint8_t bytes[kProgramHeaderSize];
    bytes[0] = kOpJump;
    WriteLe32(bytes + 1, static_cast<uint32_t>(header.start));
    WriteLe32(bytes + 5, static_cast<uint32_t>(header.room));
    out.insert(out.end(), bytes, bytes + kProgramHeaderSize);
}

// Appends the song program to `out` with every recorded address but -1 moved by `base`. The
// loaded image itself is never changed, so it stays as loaded even when a write fails.
void PutRelocatedProgram(std::vector<uint8_t>& out, const SongProgram& program, int32_t base) {
    const size_t at = out.size();
    const std::span<const uint8_t> image = program.Image();
    out.insert(out.end(), image.begin(), image.end());
    for (int32_t k = 0; k < program.relocCount; ++k) {
        const RelocEntry& entry = program.relocTable[k];
        if (entry.address != -1)
            WriteLe32(out.data() + at + entry.offset,
                      static_cast<uint32_t>(AddWrap(entry.address, base)));
    }
}

// The file offset of a 32-bit address that is not negative.
uint64_t FileOffset(int32_t address) {
    return static_cast<uint32_t>(address);
}

// The 4 bytes of a dispatch operand that names `address`.
SpliceWrite OperandWrite(const DispatchSite& site, int32_t address) {
    SpliceWrite operand{FileOffset(site.operandOffset), std::vector<uint8_t>(4)};
    WriteLe32(operand.bytes.data(), static_cast<uint32_t>(address));
    return operand;
}

// The header of a program appended at `end` (reachable): its first byte at end + 9, its room
// the program and the padding.
ProgramHeader AppendedHeader(const SongProgram& program, uint64_t end) {
    return {AddWrap(static_cast<int32_t>(end), kProgramHeaderSize),
            AddWrap(program.programLength, kAppendPadding)};
}

// The block that an append writes at `end` (reachable): the header, the program relocated to
// end + 9, the padding.
SpliceWrite AppendedBlock(const SongProgram& program, uint64_t end) {
    const ProgramHeader header = AppendedHeader(program, end);
    SpliceWrite block{end, {}};
    block.bytes.reserve(kProgramHeaderSize + program.Image().size() + kAppendPadding);
    PutHeader(block.bytes, header);
    PutRelocatedProgram(block.bytes, program, header.start);
    block.bytes.insert(block.bytes.end(), kAppendPadding, 0);
    return block;
}

// True when a program header at file offset `at` leaves its program's first byte where a
// 32-bit operand can name it.
bool Reachable(uint64_t at) {
    return at <= kLastReachableAddress - kProgramHeaderSize;
}

// Steps of a splice that can be taken back: the bytes that each write covers and the bytes
// that the cut takes away are kept before the step, so that after a failed step Undo puts the
// old image back (with its old length), as far as the file still lets it.
class UndoableWrites {
  public:
    UndoableWrites(ByteFile& file, const SplicePlan& plan, const KnownBytes& known)
        : file_(file), plan_(plan), oldLength_(plan.mainLength), known_(known) {}

    // The plan's write number `index`.
    void Write(size_t index) {
        const SpliceWrite& write = plan_.writes[index];
        Saved saved{write.offset, {}};
        if (write.offset < oldLength_) {
            const auto count = static_cast<size_t>(
                std::min<uint64_t>(write.bytes.size(), oldLength_ - write.offset));
            if (FromKnown(write.offset, count, saved.bytes)) {
                // The known bytes are the image before the splice: the plan's earlier writes
                // (the operand written twice) are laid over them.
                for (size_t k = 0; k < index; ++k)
                    Overlay(plan_.writes[k], saved);
            } else {
                saved.bytes.resize(count);
                file_.Seek(write.offset);
                saved.bytes.resize(file_.Read(saved.bytes.data(), saved.bytes.size()));
            }
        }
        saved_.push_back(std::move(saved));
        file_.Seek(write.offset);
        file_.Write(write.bytes.data(), write.bytes.size());
    }

    // Cuts the file to `length`, past the old length, where only the plan's writes lie.
    void Cut(uint64_t length) {
        uint64_t end = length;
        for (const SpliceWrite& write : plan_.writes)
            end = std::max<uint64_t>(end, write.offset + write.bytes.size());
        // The bytes past `length` are the plan's writes alone: each laid over zeros, a range
        // at a time.
        Saved saved{length, std::vector<uint8_t>(static_cast<size_t>(end - length), 0)};
        for (const SpliceWrite& write : plan_.writes)
            Overlay(write, saved);
        saved_.push_back(std::move(saved));
        file_.Truncate(length);
    }

    void Flush() { file_.Flush(); }

    // Takes the steps back in reverse order, each put back and flushed before the one before
    // it: the operand names the shadow copy again before the bytes at A change back, and the
    // old operand is on the card before the cut takes the new program away. The first error
    // ends it (an earlier step's undo may depend on this one) and is swallowed: the caller
    // reports the error that made it undo.
    void Undo() noexcept {
        try {
            for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
                if (it->bytes.empty())
                    continue;
                file_.Seek(it->offset);
                file_.Write(it->bytes.data(), it->bytes.size());
                file_.Flush();
            }
            if (file_.SeekToEnd() > oldLength_) {
                file_.Truncate(oldLength_);
                file_.Flush();
            }
        } catch (const FileError&) {
        }
    }

  private:
    struct Saved {
        uint64_t offset;
        std::vector<uint8_t> bytes;
    };

    // Lays the part of `write` that falls into `saved` over its bytes.
    static void Overlay(const SpliceWrite& write, Saved& saved) {
        const uint64_t from = std::max(write.offset, saved.offset);
        const uint64_t to =
            std::min(write.offset + write.bytes.size(), saved.offset + saved.bytes.size());
        if (from < to)
            std::memcpy(saved.bytes.data() + (from - saved.offset),
                        write.bytes.data() + (from - write.offset), static_cast<size_t>(to - from));
    }

    // Sets `out` to the `count` old bytes from `offset` on when the known bytes hold all of them.
    bool FromKnown(uint64_t offset, size_t count, std::vector<uint8_t>& out) const {
        if (offset < known_.offset || offset - known_.offset > known_.bytes.size() ||
            known_.bytes.size() - (offset - known_.offset) < count)
            return false;
        const auto from = known_.bytes.begin() + static_cast<ptrdiff_t>(offset - known_.offset);
        out.assign(from, from + static_cast<ptrdiff_t>(count));
        return true;
    }

    ByteFile& file_;
    const SplicePlan& plan_;
    uint64_t oldLength_;
    KnownBytes known_;
    std::vector<Saved> saved_;
};

}  // namespace

std::optional<Placement> DecidePlacement(int32_t programLength, DispatchSite& site,
                                         const SpliceDecider& decide) {
    if (programLength > site.oldRoom) {
        SpliceAnswer answer = decide(SpliceQuestion::DoesNotFit, programLength, site.oldRoom);
        if (answer != SpliceAnswer::Append)
            return std::nullopt;
        return Placement::Appended;
    }
    if (!site.roomMeasured)
        return Placement::InPlace;
    SpliceAnswer answer = decide(SpliceQuestion::OverwriteOrAppend, programLength, site.oldRoom);
    if (answer == SpliceAnswer::Overwrite)
        return Placement::InPlaceNewHeader;
    if (answer != SpliceAnswer::Append)
        return std::nullopt;
    site.roomMeasured = false;
    site.oldRoom = 0;
    // An empty program still fits a room of 0: it is "written" in place, which writes nothing.
    return programLength > site.oldRoom ? Placement::Appended : Placement::InPlace;
}

std::optional<SplicePlan> PlanSplice(const SongProgram& program, const DispatchSite& site,
                                     Placement placement, uint64_t mainLength,
                                     PlanRefusal* refusal) {
    auto refuse = [&](PlanRefusal why) -> std::optional<SplicePlan> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    SplicePlan plan;
    plan.placement = placement;
    plan.mainLength = mainLength;
    if (placement == Placement::Appended) {
        if (!Reachable(mainLength))
            return refuse(PlanRefusal::OutOfReach);
        const ProgramHeader header = AppendedHeader(program, mainLength);
        plan.base = header.start;
        plan.room = header.room;
        plan.writes.push_back(AppendedBlock(program, mainLength));
        plan.writes.push_back(OperandWrite(site, static_cast<int32_t>(mainLength)));
        return plan;
    }
    const int32_t a = site.oldAddress;
    plan.base = AddWrap(a, kProgramHeaderSize);
    plan.room = site.oldRoom;
    const bool newHeader = placement == Placement::InPlaceNewHeader;
    SpliceWrite inPlace{FileOffset(newHeader ? a : plan.base), {}};
    if (newHeader)
        PutHeader(inPlace.bytes, {plan.base, plan.room});
    PutRelocatedProgram(inPlace.bytes, program, plan.base);
    // Bytes after the program keep their values; an empty program writes nothing at all.
    if (inPlace.bytes.empty())
        return plan;
    // The robot runs the dispatch code to reach the program: written over, the word would jump
    // into the song program or to wherever its bytes point.
    if (site.code.Covers(inPlace.offset, inPlace.bytes.size()))
        return refuse(PlanRefusal::CoversDispatch);
    // The shadow copy goes behind everything that the splice writes in place.
    const uint64_t shadowAt = std::max<uint64_t>(mainLength, inPlace.offset + inPlace.bytes.size());
    if (!Reachable(shadowAt))
        return refuse(PlanRefusal::ShadowOutOfReach);
    plan.writes.push_back(AppendedBlock(program, shadowAt));
    plan.writes.push_back(OperandWrite(site, static_cast<int32_t>(shadowAt)));
    plan.writes.push_back(std::move(inPlace));
    plan.writes.push_back(OperandWrite(site, a));
    plan.cutTo = shadowAt;
    return plan;
}

std::vector<uint8_t> RelocatedImage(const SongProgram& program, int32_t base) {
    std::vector<uint8_t> out;
    PutRelocatedProgram(out, program, base);
    return out;
}

namespace {

// The file as `plan` leaves it is the same as `main` holds, read back from its storage device:
// the length, and every range that a write leaves in the file with the bytes of the last write
// over each of its bytes.
bool KeptOnTheCard(ByteFile& main, const SplicePlan& plan) {
    uint64_t length = plan.mainLength;
    for (const SpliceWrite& write : plan.writes)
        length = std::max<uint64_t>(length, write.offset + write.bytes.size());
    length = plan.cutTo.value_or(length);
    if (main.SeekToEnd() != length)
        return false;
    // What was read back, in a buffer as long as the longest write, its bytes never cleared.
    size_t longest = 0;
    for (const SpliceWrite& write : plan.writes)
        longest = std::max(longest, write.bytes.size());
    const auto read = std::make_unique_for_overwrite<uint8_t[]>(longest);
    std::vector<uint8_t> meant;
    for (size_t k = 0; k < plan.writes.size(); ++k) {
        const SpliceWrite& write = plan.writes[k];
        // Past the cut, or written over again later (the operand of an in place splice).
        const auto coveredLater = [&](const SpliceWrite& over) {
            return over.offset <= write.offset &&
                   over.offset + over.bytes.size() >= write.offset + write.bytes.size();
        };
        if (write.offset >= length ||
            std::any_of(plan.writes.begin() + static_cast<ptrdiff_t>(k) + 1, plan.writes.end(),
                        coveredLater))
            continue;
        const auto size =
            static_cast<size_t>(std::min<uint64_t>(write.bytes.size(), length - write.offset));
        // The write's own bytes, or a copy with the later writes that partly cover it laid over.
        std::span<const uint8_t> expected(write.bytes.data(), size);
        for (size_t later = k + 1; later < plan.writes.size(); ++later) {
            const SpliceWrite& over = plan.writes[later];
            const uint64_t from = std::max(over.offset, write.offset);
            const uint64_t to = std::min(over.offset + over.bytes.size(), write.offset + size);
            if (from >= to)
                continue;
            if (expected.data() != meant.data()) {
                meant.assign(expected.begin(), expected.end());
                expected = meant;
            }
            std::memcpy(meant.data() + (from - write.offset),
                        over.bytes.data() + (from - over.offset), static_cast<size_t>(to - from));
        }
        if (main.ReadBack(write.offset, read.get(), size) != size ||
            std::memcmp(read.get(), expected.data(), size) != 0)
            return false;
    }
    return true;
}

}  // namespace

bool ApplySplicePlan(ByteFile& main, const SplicePlan& plan, const KnownBytes& known) {
    UndoableWrites steps(main, plan, known);
    try {
        for (size_t k = 0; k < plan.writes.size(); ++k) {
            steps.Write(k);
            steps.Flush();
        }
        if (plan.cutTo) {
            steps.Cut(*plan.cutTo);
            steps.Flush();
        }
        if (!plan.writes.empty() && !KeptOnTheCard(main, plan)) {
            steps.Undo();
            return false;
        }
    } catch (const FileError&) {
        steps.Undo();
        throw;
    }
    return true;
}

SpliceWriteResult SpliceSongProgram(ByteFile& main, SongProgram& program, DispatchSite site,
                                    const SpliceDecider& decide,
                                    const std::function<void()>& beforeWriting, SplicePlan* planOut,
                                    const KnownBytes& known) {
    std::optional<Placement> placement = DecidePlacement(program.programLength, site, decide);
    if (!placement)
        return SpliceWriteResult::Cancelled;
    if (!ScanRelocations(program))
        return SpliceWriteResult::TableFull;
    PlanRefusal refusal = PlanRefusal::OutOfReach;
    std::optional<SplicePlan> plan =
        PlanSplice(program, site, *placement, main.SeekToEnd(), &refusal);
    if (!plan) {
        switch (refusal) {
            case PlanRefusal::OutOfReach:
                return SpliceWriteResult::OutOfReach;
            case PlanRefusal::ShadowOutOfReach:
                return SpliceWriteResult::ShadowOutOfReach;
            case PlanRefusal::CoversDispatch:
                return SpliceWriteResult::CoversDispatch;
        }
    }
    if (beforeWriting)
        beforeWriting();
    const bool kept = ApplySplicePlan(main, *plan, known);
    if (planOut)
        *planOut = std::move(*plan);
    return kept ? SpliceWriteResult::Written : SpliceWriteResult::NotKept;
}

}  // namespace utaba
