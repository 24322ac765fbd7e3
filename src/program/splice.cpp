#include "program/splice.h"

#include <vector>

#include "program/locator.h"
#include "program/relocation.h"
#include "program/walk.h"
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

// Appends at the end E: header (room: program length + 256), program relocated to E + 9 and
// the zero padding, then points the dispatch operand at `r` to E.
void WriteAppended(CSongData& state, CFile& file, int32_t r) {
    const int32_t end = static_cast<int32_t>(static_cast<uint32_t>(file.SeekToEnd()));
    const int32_t base = AddWrap(end, kProgramHeaderSize);
    state.oldRoom = AddWrap(state.programLength, kAppendPadding);
    std::vector<uint8_t> block;
    block.reserve(kProgramHeaderSize + state.programLength + kAppendPadding);
    PutHeader(block, {base, state.oldRoom});
    PutRelocatedProgram(block, state, base);
    block.insert(block.end(), kAppendPadding, 0);
    file.Write(block.data(), block.size());

    uint8_t operand[4];
    WriteLe32(operand, static_cast<uint32_t>(end));
    file.Seek(FileOffset(r));
    file.Write(operand, sizeof operand);
}

// Writes over the old program at A: a new header first when `newHeader`, else behind the one
// that is there. Bytes after the program keep their values.
void WriteInPlace(CSongData& state, CFile& file, bool newHeader) {
    const int32_t a = state.oldAddress;
    const int32_t base = AddWrap(a, kProgramHeaderSize);
    std::vector<uint8_t> block;
    if (newHeader)
        PutHeader(block, {base, state.oldRoom});
    PutRelocatedProgram(block, state, base);
    file.Seek(FileOffset(newHeader ? a : base));
    if (!block.empty())
        file.Write(block.data(), block.size());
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
    state.programLength = static_cast<int32_t>(read);
    file.Close();
    return true;
}

bool SpliceSongProgram(CSongData& state, CDialog& dialog, const std::string& path) {
    state.roomMeasured = false;
    const int32_t r = LocateDispatch(state, dialog, path);
    if (r == 0)
        return false;
    CFile file;
    if (!file.Open(path, CFile::Mode::WriteExisting)) {
        dialog.ShowMessage(res::kMsgProgramOpenFailed);
        return false;
    }
    const Placement placement = Decide(state, dialog);
    if (placement == Placement::Cancelled || !ScanRelocations(state, dialog)) {
        file.Close();
        return false;
    }
    if (placement == Placement::Appended)
        WriteAppended(state, file, r);
    else
        WriteInPlace(state, file, placement == Placement::InPlaceNewHeader);
    file.Close();
    return true;
}

}  // namespace utaba
