#include "program/splice.h"

#include <algorithm>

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

// Writes into the main image that can be taken back: the bytes under each write are kept before
// it, so that after a failed write or flush Undo puts the old image back (with its old length),
// as far as the file still lets it.
class UndoableWrites {
  public:
    UndoableWrites(ByteFile& file, uint64_t oldLength, const KnownBytes& known)
        : file_(file), oldLength_(oldLength), known_(known) {}

    void Write(const SpliceWrite& write) {
        Saved saved{write.offset, {}};
        if (write.offset < oldLength_) {
            saved.bytes.resize(static_cast<size_t>(
                std::min<uint64_t>(write.bytes.size(), oldLength_ - write.offset)));
            if (!FromKnown(write.offset, saved.bytes)) {
                file_.Seek(write.offset);
                saved.bytes.resize(file_.Read(saved.bytes.data(), saved.bytes.size()));
            }
        }
        saved_.push_back(std::move(saved));
        file_.Seek(write.offset);
        file_.Write(write.bytes.data(), write.bytes.size());
    }

    void Flush() { file_.Flush(); }

    // Puts back what the writes covered, in reverse order, and the old length. Errors are
    // swallowed: the caller reports the error that made it undo.
    void Undo() noexcept {
        try {
            for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
                file_.Seek(it->offset);
                file_.Write(it->bytes.data(), it->bytes.size());
            }
            if (file_.SeekToEnd() > oldLength_)
                file_.Truncate(oldLength_);
            file_.Flush();
        } catch (const FileError&) {
        }
    }

  private:
    struct Saved {
        uint64_t offset;
        std::vector<uint8_t> bytes;
    };

    // Fills `out` with the old bytes from `offset` on when the known bytes hold all of them.
    bool FromKnown(uint64_t offset, std::vector<uint8_t>& out) const {
        if (offset < known_.offset || offset - known_.offset > known_.bytes.size() ||
            known_.bytes.size() - (offset - known_.offset) < out.size())
            return false;
        const auto from = known_.bytes.begin() + static_cast<ptrdiff_t>(offset - known_.offset);
        std::copy(from, from + static_cast<ptrdiff_t>(out.size()), out.begin());
        return true;
    }

    ByteFile& file_;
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

SplicePlan PlanSplice(const SongProgram& program, const DispatchSite& site, Placement placement,
                      uint64_t mainLength) {
    SplicePlan plan;
    plan.placement = placement;
    plan.mainLength = mainLength;
    if (placement == Placement::Appended) {
        const int32_t end = static_cast<int32_t>(static_cast<uint32_t>(mainLength));
        plan.base = AddWrap(end, kProgramHeaderSize);
        plan.room = AddWrap(program.programLength, kAppendPadding);
        SpliceWrite block{FileOffset(end), {}};
        block.bytes.reserve(kProgramHeaderSize + program.Image().size() + kAppendPadding);
        PutHeader(block.bytes, {plan.base, plan.room});
        PutRelocatedProgram(block.bytes, program, plan.base);
        block.bytes.insert(block.bytes.end(), kAppendPadding, 0);
        SpliceWrite operand{FileOffset(site.operandOffset), std::vector<uint8_t>(4)};
        WriteLe32(operand.bytes.data(), static_cast<uint32_t>(end));
        plan.writes.push_back(std::move(block));
        plan.writes.push_back(std::move(operand));
        return plan;
    }
    const int32_t a = site.oldAddress;
    plan.base = AddWrap(a, kProgramHeaderSize);
    plan.room = site.oldRoom;
    const bool newHeader = placement == Placement::InPlaceNewHeader;
    SpliceWrite block{FileOffset(newHeader ? a : plan.base), {}};
    if (newHeader)
        PutHeader(block.bytes, {plan.base, plan.room});
    PutRelocatedProgram(block.bytes, program, plan.base);
    // Bytes after the program keep their values; an empty program writes nothing at all.
    if (!block.bytes.empty())
        plan.writes.push_back(std::move(block));
    return plan;
}

std::vector<uint8_t> RelocatedImage(const SongProgram& program, int32_t base) {
    std::vector<uint8_t> out;
    PutRelocatedProgram(out, program, base);
    return out;
}

void ApplySplicePlan(ByteFile& main, const SplicePlan& plan, const KnownBytes& known) {
    UndoableWrites writes(main, plan.mainLength, known);
    try {
        for (const SpliceWrite& write : plan.writes) {
            writes.Write(write);
            writes.Flush();
        }
    } catch (const FileError&) {
        writes.Undo();
        throw;
    }
}

SpliceOutcome SpliceSongProgram(ByteFile& main, SongProgram& program, DispatchSite site,
                                const SpliceDecider& decide,
                                const std::function<void()>& beforeWriting, SplicePlan* planOut,
                                const KnownBytes& known) {
    std::optional<Placement> placement = DecidePlacement(program.programLength, site, decide);
    if (!placement)
        return SpliceOutcome::Cancelled;
    if (!ScanRelocations(program))
        return SpliceOutcome::TableFull;
    if (beforeWriting)
        beforeWriting();
    SplicePlan plan = PlanSplice(program, site, *placement, main.SeekToEnd());
    ApplySplicePlan(main, plan, known);
    if (planOut)
        *planOut = std::move(plan);
    return SpliceOutcome::Written;
}

}  // namespace utaba
