#include "program/splice.h"

#include <algorithm>
#include <vector>

#include "program/locator.h"
#include "program/relocation.h"
#include "program/walk.h"
#include "toolkit/backup.h"
#include "toolkit/file.h"

namespace utaba {
namespace {

// Where the song program goes, as the user's answers settle it.
enum class Placement {
    Cancelled,
    Appended,
    InPlaceNewHeader,  // the room was measured: a header is written at A
    InPlace,           // behind the header that is already at A
};

// The decimal text of a signed number, "-" in front of a negative one.
std::string Decimal(int32_t value) {
    return std::to_string(value);
}

// Asks where the question is the user's: a program that does not fit can only be appended
// (112), a fitting one over a measured room may go in place with a new header or be appended
// (111). Updates oldRoom and roomMeasured after No, as appending needs.
Placement Decide(CSongData& state, CDialog& dialog) {
    if (state.programLength > state.oldRoom) {
        int answer = dialog.ShowMessage(res::kMsgDoesNotFit, Decimal(state.programLength),
                                        Decimal(state.oldRoom));
        return answer == IDOK ? Placement::Appended : Placement::Cancelled;
    }
    if (!state.roomMeasured)
        return Placement::InPlace;
    int answer = dialog.ShowMessage(res::kMsgOverwriteOrAppend);
    if (answer == IDYES)
        return Placement::InPlaceNewHeader;
    if (answer != IDNO)
        return Placement::Cancelled;
    state.roomMeasured = false;
    state.oldRoom = 0;
    // An empty program still fits a room of 0: it is "written" in place, which writes nothing.
    return state.programLength > state.oldRoom ? Placement::Appended : Placement::InPlace;
}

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
void PutRelocatedProgram(std::vector<uint8_t>& out, const CSongData& state, int32_t base) {
    const size_t at = out.size();
    out.insert(out.end(), state.programImage.get(), state.programImage.get() + state.programLength);
    for (int32_t k = 0; k < state.relocCount; ++k) {
        const RelocEntry& entry = state.relocTable[k];
        if (entry.address != -1)
            WriteLe32(out.data() + at + entry.offset,
                      static_cast<uint32_t>(AddWrap(entry.address, base)));
    }
}

// The file offset of a 32-bit address that is not negative.
uint64_t FileOffset(int32_t address) {
    return static_cast<uint32_t>(address);
}

// Writes into the open main image that can be taken back: the bytes under each write and the
// file's length are kept before it, so that after a failed write or flush Undo puts the old
// image back, as far as the card still lets it.
class UndoableWrites {
  public:
    explicit UndoableWrites(CFile& file) : file_(file), oldLength_(file.SeekToEnd()) {}

    uint64_t OldLength() const { return oldLength_; }

    void Write(uint64_t offset, const std::vector<uint8_t>& bytes) {
        Saved saved{offset, {}};
        if (offset < oldLength_) {
            saved.bytes.resize(
                static_cast<size_t>(std::min<uint64_t>(bytes.size(), oldLength_ - offset)));
            file_.Seek(offset);
            saved.bytes.resize(file_.Read(saved.bytes.data(), saved.bytes.size()));
        }
        saved_.push_back(std::move(saved));
        file_.Seek(offset);
        file_.Write(bytes.data(), bytes.size());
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
    CFile& file_;
    uint64_t oldLength_;
    std::vector<Saved> saved_;
};

// Appends at the end E: header (room: program length + 256), program relocated to E + 9 and
// the zero padding, flushed; only then points the dispatch operand at `r` to E and flushes
// again, so the robot never finds the word pointing at a program that is not on the card.
void WriteAppended(CSongData& state, UndoableWrites& writes, int32_t r) {
    const int32_t end = static_cast<int32_t>(static_cast<uint32_t>(writes.OldLength()));
    const int32_t base = AddWrap(end, kProgramHeaderSize);
    state.oldRoom = AddWrap(state.programLength, kAppendPadding);
    std::vector<uint8_t> block;
    block.reserve(kProgramHeaderSize + state.programLength + kAppendPadding);
    PutHeader(block, {base, state.oldRoom});
    PutRelocatedProgram(block, state, base);
    block.insert(block.end(), kAppendPadding, 0);
    writes.Write(writes.OldLength(), block);
    writes.Flush();

    std::vector<uint8_t> operand(4);
    WriteLe32(operand.data(), static_cast<uint32_t>(end));
    writes.Write(FileOffset(r), operand);
    writes.Flush();
}

// Writes over the old program at A: a new header first when `newHeader`, else behind the one
// that is there, and flushes. Bytes after the program keep their values.
void WriteInPlace(CSongData& state, UndoableWrites& writes, bool newHeader) {
    const int32_t a = state.oldAddress;
    const int32_t base = AddWrap(a, kProgramHeaderSize);
    std::vector<uint8_t> block;
    if (newHeader)
        PutHeader(block, {base, state.oldRoom});
    PutRelocatedProgram(block, state, base);
    if (block.empty())
        return;
    writes.Write(FileOffset(newHeader ? a : base), block);
    writes.Flush();
}

}  // namespace

bool LoadSongProgram(CSongData& state, CDialog& dialog, const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::Mode::Read)) {
        dialog.ShowMessage(res::kMsgBinaryReadFailed);
        return false;
    }
    if (!state.programImage)
        state.programImage = std::make_unique<uint8_t[]>(kProgramCapacity);
    size_t read = file.Read(state.programImage.get(), kProgramCapacity);
    file.Close();
    // An empty image is no program: splicing it would write a header that jumps into whatever
    // follows it.
    if (read == 0) {
        dialog.ShowMessage(res::kMsgBinaryReadFailed);
        return false;
    }
    state.programLength = static_cast<int32_t>(read);
    return true;
}

bool SpliceSongProgram(CSongData& state, CDialog& dialog, const std::string& path) {
    state.roomMeasured = false;
    const int32_t r = LocateDispatch(state, dialog, path);
    if (r == 0)
        return false;
    // Open for reading too: the kept copy and the bytes that a failed write puts back are read
    // through the same exclusive handle.
    CFile file;
    if (!file.Open(path, CFile::Mode::Update)) {
        dialog.ShowMessage(res::kMsgProgramOpenFailed);
        return false;
    }
    const Placement placement = Decide(state, dialog);
    if (placement == Placement::Cancelled || !ScanRelocations(state, dialog)) {
        file.Close();
        return false;
    }
    KeepBackupCopy(file, path, state.BesideExecutable(kBackupFolder));
    UndoableWrites writes(file);
    try {
        if (placement == Placement::Appended)
            WriteAppended(state, writes, r);
        else
            WriteInPlace(state, writes, placement == Placement::InPlaceNewHeader);
    } catch (const FileError&) {
        writes.Undo();
        throw;
    }
    file.Close();
    return true;
}

}  // namespace utaba
