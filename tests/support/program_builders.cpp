/*
 * Assembles byte-code images for the splicing tests. ProgramBuilder appends instructions in
 * sequence, while MainImageBuilder writes parts at absolute offsets, where a later put overwrites
 * an earlier one. Addresses are stored as little-endian 32-bit values, and the image grows with
 * zeros when a part reaches past its end. SpliceScene then places such images on disk or straight
 * into a loaded SongProgram.
 */
#include "support/program_builders.h"

#include <cstring>

#include "toolkit/bytes.h"

namespace utaba::testing {

void PutLe32(Bytes& bytes, size_t at, int32_t value) {
    if (bytes.size() < at + 4)
        bytes.resize(at + 4, 0);
    WriteLe32(bytes.data() + at, static_cast<uint32_t>(value));
}

int32_t GetLe32(const Bytes& bytes, size_t at) {
    (void)bytes.at(at + 3);  // throws for a value that is not wholly in `bytes`
    return static_cast<int32_t>(ReadLe32(bytes.data() + at));
}

Bytes Le32Bytes(int32_t value) {
    Bytes out;
    PutLe32(out, 0, value);
    return out;
}

ProgramBuilder& ProgramBuilder::Op5(uint8_t opcode, int32_t operand) {
    bytes_.push_back(opcode);
    // Storing at the current size makes PutLe32 grow the bytes by four, so the operand is
    // appended.
    PutLe32(bytes_, bytes_.size(), operand);
    return *this;
}

// The four data bytes and the default fill are opcodes themselves, so a walk that fails to skip
// the block would meet jumps or an end inside it.
ProgramBuilder& ProgramBuilder::Block(uint8_t count, uint8_t fill) {
    Raw({0x90, 0x81, 0x82, 0xE0, 0x83, count});
    bytes_.insert(bytes_.end(), count, fill);
    return *this;
}

ProgramBuilder& ProgramBuilder::Raw(const Bytes& raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return *this;
}

MainImageBuilder& MainImageBuilder::Put(size_t at, const Bytes& part) {
    if (bytes_.size() < at + part.size())
        bytes_.resize(at + part.size(), 0);
    std::copy(part.begin(), part.end(), bytes_.begin() + static_cast<ptrdiff_t>(at));
    return *this;
}

MainImageBuilder& MainImageBuilder::Fill(size_t at, size_t count, uint8_t value) {
    return Put(at, Bytes(count, value));
}

// The seven pattern bytes end right before the address. For number 30 at 0x28100 they are 1E 00 00
// 00 D1 D9 E0 from 0x280F9 on. Only the low 16 bits of the number are stored.
MainImageBuilder& MainImageBuilder::Dispatch(uint32_t i, int32_t number, int32_t handler) {
    Put(i - 7,
        {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), 0, 0, 0xD1, 0xD9, 0xE0});
    return Put(i, Le32Bytes(handler));
}

MainImageBuilder& MainImageBuilder::DirectHandler(int32_t t, int32_t program) {
    Put(static_cast<size_t>(t) + 10, {0x82});
    return Put(static_cast<size_t>(t) + 11, Le32Bytes(program));
}

// Only the jump at t + 11 and the start at h + 10 are written; the bytes before them keep what the
// image held.
MainImageBuilder& MainImageBuilder::JumpHandler(int32_t t, int32_t h, int32_t program) {
    Put(static_cast<size_t>(t) + 11, {0x81});
    Put(static_cast<size_t>(t) + 12, Le32Bytes(h));
    return DirectHandler(h, program);
}

MainImageBuilder& MainImageBuilder::PrefixedHandler(int32_t t, uint8_t mode,
                                                    std::optional<int32_t> jumpTo,
                                                    int32_t program) {
    const size_t at = static_cast<size_t>(t);
    Put(at, {0x00, 0xC4, 0x11, 0x22, 0x33, 0x44, mode, 0x55, 0x66, 0x77, 0x88});
    // Without a jump the handler continues right behind the prefix, which puts the 82 at t + 21.
    if (!jumpTo)
        return DirectHandler(t + 11, program);
    Put(at + 11, {0x81});
    Put(at + 12, Le32Bytes(*jumpTo));
    return DirectHandler(*jumpTo, program);
}

MainImageBuilder& MainImageBuilder::Header(int32_t a, int32_t room) {
    Put(static_cast<size_t>(a), {0x81});
    Put(static_cast<size_t>(a) + 1, Le32Bytes(a + 9));
    return Put(static_cast<size_t>(a) + 5, Le32Bytes(room));
}

// For room 50 the program takes 59 bytes and the branch names a + 58, where the 83 stands. Room -3
// leaves 6 bytes and nothing to fill; a smaller room would make the unsigned fill count wrap.
MainImageBuilder& MainImageBuilder::MeasuredProgram(int32_t a, int32_t room) {
    const size_t at = static_cast<size_t>(a);
    const size_t end = static_cast<size_t>(room + 9);  // the program's extent
    Put(at, {0xE0});
    Put(at + 1, Le32Bytes(a + static_cast<int32_t>(end) - 1));
    Fill(at + 5, end - 6, 0x00);
    Put(at + end - 1, {0x83});
    // The walk only ends the program at a position that still lies inside the bytes read.
    if (bytes_.size() <= at + end)
        bytes_.resize(at + end + 1, 0);
    return *this;
}

MainImageBuilder StandardMainImage(int32_t number, int32_t programAt, size_t length) {
    MainImageBuilder image(length);
    image.Dispatch(kStdDispatchAt, number, kStdHandlerAt).DirectHandler(kStdHandlerAt, programAt);
    return image;
}

// The patterns stand back to back, so the four bytes after one are the number bytes of the next
// and serve as its handler address. The first such address is at 0x28000.
Bytes NearMatchWindow(int32_t number) {
    Bytes window(0x30000, 0);
    const Bytes pattern{
        static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), 0, 0, 0xD1, 0xD9, 0xE0};
    for (size_t at = 0x28000 - 7; at + pattern.size() <= window.size(); at += pattern.size())
        std::copy(pattern.begin(), pattern.end(), window.begin() + static_cast<ptrdiff_t>(at));
    return window;
}

// For number 30 the prefix opcodes stand at 31 and 36 and the jump at 41. It leads to 0x200, whose
// jump at 0x20B leads to 0x300, where only zeros follow.
Bytes DeadChainWindow(int32_t number) {
    // Every pattern's handler address is the next pattern's number bytes: `number` itself.
    MainImageBuilder image(0);
    image.bytes() = NearMatchWindow(number);
    image.Put(static_cast<size_t>(number) + 1, {0xC4})
        .Put(static_cast<size_t>(number) + 6, {0xCC})
        .Put(static_cast<size_t>(number) + 11, {0x81})
        .Put(static_cast<size_t>(number) + 12, Le32Bytes(0x200))
        .Put(0x200 + 11, {0x81})
        .Put(0x200 + 12, Le32Bytes(0x300));
    return image.bytes();
}

SpliceScene::SpliceScene() {
    mainPath = dir.File("STARTUP.BIN");
    songPath = dir.File("VELM2/VELM_SONG.BIN");
}

void SpliceScene::WriteMain(const Bytes& bytes) const {
    WriteBytes(mainPath, bytes);
}

void SpliceScene::WriteSong(const Bytes& bytes) const {
    WriteBytes(songPath, bytes);
}

Bytes SpliceScene::Main() const {
    return ReadBytes(mainPath);
}

void SpliceScene::Load(const Bytes& bytes) {
    program.programImage = std::make_unique<uint8_t[]>(bytes.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(program.programImage.get(), bytes.data(), bytes.size());
    program.programLength = static_cast<int32_t>(bytes.size());
}

Bytes SpliceScene::Loaded() const {
    const std::span<const uint8_t> image = program.Image();
    return Bytes(image.begin(), image.end());
}

}  // namespace utaba::testing
