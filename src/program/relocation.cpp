#include "program/relocation.h"

#include <algorithm>
#include <memory>

#include "program/walk.h"

namespace utaba {
namespace {

// One walk over part of an image: from `pos` while it lies below `end`, the instruction starts
// that it reached (relative to `begin`) and the entries that it found.
struct Lane {
    size_t begin = 0, pos = 0, end = 0;
    uint16_t* starts = nullptr;
    size_t startCount = 0;
    RelocEntry* entries = nullptr;
    size_t entryCount = 0;
    bool cutOff = false;  // the walk met an instruction cut off by the image's end

    bool Active() const { return pos < end && !cutOff; }

    // Step, for an instruction at `pos` that cannot be cut off (the longest lies inside the
    // image).
    void WholeStep(const uint8_t* image, size_t size) {
        const uint8_t entry = detail::kOpcodes.entry[image[pos]];
        size_t length = entry & ~detail::OpcodeTable::kAddressBit;
        if (length == 0)
            length = kBlockHeadLength + image[pos + kBlockHeadLength - 1];
        starts[startCount++] = static_cast<uint16_t>(pos - begin);
        if (entry & detail::OpcodeTable::kAddressBit) {
            const auto address = static_cast<int32_t>(ReadLe32(image + pos + 1));
            if (static_cast<int64_t>(address) < static_cast<int64_t>(size))
                entries[entryCount++] = RelocEntry{static_cast<int32_t>(pos + 1), address};
        }
        pos += length;
    }

    // Decodes the instruction at `pos` and moves past it.
    void Step(const uint8_t* image, size_t size) {
        const Instruction ins = DecodeInstruction(image, size, pos);
        if (!ins.complete) {
            cutOff = true;
            return;
        }
        starts[startCount++] = static_cast<uint16_t>(pos - begin);
        if (ins.hasAddress) {
            const auto address = static_cast<int32_t>(ReadLe32(image + pos + 1));
            // Below the length as signed numbers: the operand points into the program.
            if (static_cast<int64_t>(address) < static_cast<int64_t>(size))
                entries[entryCount++] = RelocEntry{static_cast<int32_t>(pos + 1), address};
        }
        pos += ins.length;
    }
};

// The entries of the walk from the first byte, into `table` in order, until it is full.
class Recorder {
  public:
    explicit Recorder(std::span<RelocEntry> table) : table_(table) {}
    void Add(const RelocEntry* from, size_t count) {
        for (size_t k = 0; k < count && !scan_.overflow; ++k)
            Add(from[k]);
    }
    void Add(const RelocEntry& entry) {
        if (static_cast<size_t>(scan_.count) >= table_.size()) {
            scan_.overflow = true;
            return;
        }
        table_[scan_.count++] = entry;
    }
    bool Full() const { return scan_.overflow; }
    RelocScan Result() const { return scan_; }

  private:
    std::span<RelocEntry> table_;
    RelocScan scan_;
};

// The walk from the first byte, one instruction after the other.
RelocScan WalkInOrder(std::span<const uint8_t> image, std::span<RelocEntry> table) {
    Recorder out(table);
    const size_t size = image.size();
    for (size_t pos = 0; pos < size && !out.Full();) {
        Instruction ins = DecodeInstruction(image.data(), size, pos);
        if (!ins.complete)
            break;
        if (ins.hasAddress) {
            const auto address = static_cast<int32_t>(ReadLe32(image.data() + pos + 1));
            if (static_cast<int64_t>(address) < static_cast<int64_t>(size))
                out.Add(RelocEntry{static_cast<int32_t>(pos + 1), address});
        }
        pos += ins.length;
    }
    return out.Result();
}

constexpr size_t kLanes = 4;
// A 0x90 instruction with 255 trailing bytes.
constexpr size_t kLongestInstruction = kBlockHeadLength + 255;
// Images below this are walked in order; the lanes' set-up would cost more than it saves.
constexpr size_t kLanesFrom = 1024;
// A lane's starts are kept as 16-bit offsets into its part.
constexpr size_t kLanesUpTo = kLanes * 0xFFFF;

// The same walk as WalkInOrder, made faster: each step waits on the step before it (the next
// instruction's place is known only once this one is decoded), so four walks run side by side,
// each from the start of its quarter of the image, and overlap in the processor. Only the first
// starts where the true walk starts; where the true walk enters a later quarter it goes on
// instruction by instruction until it reaches a start that the quarter's own walk reached, and
// from there the two walks are the same, so that walk's entries are taken as they are.
RelocScan WalkInLanes(std::span<const uint8_t> image, std::span<RelocEntry> table) {
    const size_t size = image.size();
    const uint8_t* data = image.data();
    // Entries of an instruction with an address start at least 5 bytes apart.
    const size_t entryRoom = size / kOperandInstructionLength + kLanes;
    auto starts = std::make_unique_for_overwrite<uint16_t[]>(size);
    auto entries = std::make_unique_for_overwrite<RelocEntry[]>(entryRoom);
    Lane lanes[kLanes];
    size_t entryAt = 0;
    for (size_t k = 0; k < kLanes; ++k) {
        Lane& lane = lanes[k];
        lane.begin = lane.pos = size * k / kLanes;
        lane.end = size * (k + 1) / kLanes;
        lane.starts = starts.get() + lane.begin;
        lane.entries = entries.get() + entryAt;
        entryAt += (lane.end - lane.begin) / kOperandInstructionLength + 1;
    }
    // Copies that the compiler keeps in registers while the four walks run.
    Lane a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    // Below `whole`, no instruction reaches past the image's end.
    const size_t whole = size - kLongestInstruction;
    const size_t stopA = std::min(a.end, whole), stopB = std::min(b.end, whole),
                 stopC = std::min(c.end, whole), stopD = std::min(d.end, whole);
    while (a.pos < stopA && b.pos < stopB && c.pos < stopC && d.pos < stopD) {
        a.WholeStep(data, size);
        b.WholeStep(data, size);
        c.WholeStep(data, size);
        d.WholeStep(data, size);
    }
    lanes[0] = a, lanes[1] = b, lanes[2] = c, lanes[3] = d;
    for (Lane& lane : lanes) {
        while (lane.Active())
            lane.Step(data, size);
    }

    Recorder out(table);
    out.Add(lanes[0].entries, lanes[0].entryCount);
    size_t pos = lanes[0].pos;
    bool cutOff = lanes[0].cutOff;
    for (size_t k = 1; k < kLanes && !cutOff && !out.Full(); ++k) {
        const Lane& lane = lanes[k];
        size_t seen = 0;  // the lane's starts below `pos` are passed over
        while (pos < lane.end && !out.Full()) {
            while (seen < lane.startCount && lane.begin + lane.starts[seen] < pos)
                ++seen;
            if (seen < lane.startCount && lane.begin + lane.starts[seen] == pos) {
                // The true walk is on the lane's walk: the rest of the quarter is the lane's.
                size_t from = 0;
                while (from < lane.entryCount &&
                       static_cast<size_t>(lane.entries[from].offset) <= pos)
                    ++from;
                out.Add(lane.entries + from, lane.entryCount - from);
                pos = lane.pos;
                cutOff = lane.cutOff;
                break;
            }
            const Instruction ins = DecodeInstruction(data, size, pos);
            if (!ins.complete) {
                cutOff = true;
                break;
            }
            if (ins.hasAddress) {
                const auto address = static_cast<int32_t>(ReadLe32(data + pos + 1));
                if (static_cast<int64_t>(address) < static_cast<int64_t>(size))
                    out.Add(RelocEntry{static_cast<int32_t>(pos + 1), address});
            }
            pos += ins.length;
        }
    }
    return out.Result();
}

}  // namespace

RelocScan ScanRelocations(std::span<const uint8_t> image, std::span<RelocEntry> table) {
    if (image.size() < kLanesFrom || image.size() > kLanesUpTo)
        return WalkInOrder(image, table);
    return WalkInLanes(image, table);
}

bool ScanRelocations(SongProgram& program) {
    if (!program.relocTable)
        program.relocTable = std::make_unique<RelocEntry[]>(kRelocCapacity);
    RelocScan scan = ScanRelocations(program.Image(), {program.relocTable.get(), kRelocCapacity});
    program.relocCount = scan.count;
    return !scan.overflow;
}

}  // namespace utaba
