// Locate and splice over arbitrary main program images and song programs, all in memory: the
// main image is a memory file, the decision a callback. Every written splice is checked byte by
// byte against what it must have written, and every other outcome against the image before.
//
// Input: byte 0 chooses the answer (bits 0-1), a header at the old program (bit 2) and a raw
// old program address (bit 3); bytes 1-2 the recognition number; bytes 3-4 the main image's
// length past 0x28200; bytes 5-8 the old program's address (raw, or counted back from the
// image's end, where the measuring walk is short); bytes 9-12 the header's room; byte 13 the
// number of patches; then the patches, each an offset (4 bytes, taken modulo the image's
// length), a length (1 byte) and that many bytes laid over the image; the rest is the song
// program. So the fuzzer starts from an image whose dispatch resolves and changes handlers,
// headers, old programs and addresses from there.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "program/relocation.h"
#include "program/splice.h"
#include "program/walk.h"
#include "support/program_builders.h"

using namespace utaba;
using testing::Bytes;

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t Take(size_t n) {
        uint32_t v = 0;
        for (size_t k = 0; k < n; ++k, ++at)
            v |= static_cast<uint32_t>(at < size ? data[at] : 0) << (8 * k);
        return v;
    }
};

constexpr SpliceAnswer kAnswers[] = {SpliceAnswer::Overwrite, SpliceAnswer::Append,
                                     SpliceAnswer::Cancel, SpliceAnswer::Append};
constexpr size_t kMinLength = 0x28200;
constexpr size_t kLengthRange = 0x8000;

void Check(bool ok) {
    if (!ok)
        abort();
}

uint32_t Le32At(const Bytes& bytes, uint64_t at) {
    return ReadLe32(bytes.data() + at);
}

// `count` bytes of `a` from `at` equal those of `b` from `from`.
void CheckSame(const uint8_t* a, const uint8_t* b, size_t count) {
    Check(count == 0 || std::memcmp(a, b, count) == 0);
}

// The program as it must stand at `base` in `out` (from `at` on): the loaded bytes, with each
// recorded operand but -1 moved by `base` and nothing else changed. The entries' offsets rise.
void CheckRelocatedProgram(const Bytes& out, uint64_t at, const SongProgram& program,
                           int32_t base) {
    const std::span<const uint8_t> image = program.Image();
    Check(out.size() >= at + image.size());
    size_t done = 0;
    for (int32_t k = 0; k < program.relocCount; ++k) {
        const RelocEntry& e = program.relocTable[k];
        const auto offset = static_cast<size_t>(e.offset);
        Check(offset >= done && offset + 4 <= image.size());
        CheckSame(out.data() + at + done, image.data() + done, offset - done);
        const uint32_t want = e.address == -1 ? static_cast<uint32_t>(e.address)
                                              : static_cast<uint32_t>(AddWrap(e.address, base));
        Check(Le32At(out, at + offset) == want);
        done = offset + 4;
    }
    CheckSame(out.data() + at + done, image.data() + done, image.size() - done);
}

void CheckHeader(const Bytes& out, uint64_t at, int32_t start, int32_t room) {
    Check(out[at] == kOpJump);
    Check(Le32At(out, at + 1) == static_cast<uint32_t>(start));
    Check(Le32At(out, at + 5) == static_cast<uint32_t>(room));
}

// The bytes of `after` outside [from, to) are those of `before`.
void CheckUnchangedOutside(const Bytes& before, const Bytes& after, uint64_t from, uint64_t to) {
    const uint64_t head = std::min<uint64_t>(from, before.size());
    CheckSame(after.data(), before.data(), head);
    if (to < before.size())
        CheckSame(after.data() + to, before.data() + to, before.size() - to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Buffers kept from one input to the next, so that no input pays for allocating them.
    static Bytes image, work;
    static LocatorBuffer buffer;
    static testing::SpliceScene scene;

    Reader in{data, size};
    const uint32_t flags = in.Take(1);
    const int32_t number = static_cast<int32_t>(in.Take(2) % 472 + 1);
    const size_t length = kMinLength + in.Take(2) % kLengthRange;
    const uint32_t rawAddress = in.Take(4);
    const int32_t room = static_cast<int32_t>(in.Take(4));
    const uint32_t patches = in.Take(1) % 16;
    // Just in front of the handler, where the old program's room can run over the dispatch
    // code; near the end of the image, where the measuring walk is short; or, raw, before the
    // image's start or past its end.
    const auto raw = static_cast<int32_t>(rawAddress);
    const int32_t a =
        (flags & 16) ? testing::kStdHandlerAt - 0x100 + static_cast<int32_t>(rawAddress % 0x120)
        : (flags & 8) && (raw < 0 || static_cast<size_t>(raw) >= length)
            ? raw
            : static_cast<int32_t>(length - 1 - rawAddress % 0x1000);

    testing::MainImageBuilder builder(0);
    image.assign(length, 0);
    builder.bytes().swap(image);
    builder.Dispatch(testing::kStdDispatchAt, number, testing::kStdHandlerAt)
        .DirectHandler(testing::kStdHandlerAt, a);
    if ((flags & 4) && a >= 0 && static_cast<size_t>(a) + 9 <= length)
        builder.Header(a, room);
    Bytes part;
    for (uint32_t p = 0; p < patches && in.at < size; ++p) {
        const size_t offset = in.Take(4) % length;
        const size_t count = in.Take(1);
        part.clear();
        for (size_t k = 0; k < count && in.at < size; ++k)
            part.push_back(static_cast<uint8_t>(in.Take(1)));
        if (offset + part.size() <= length)
            builder.Put(offset, part);
    }
    builder.bytes().swap(image);
    const size_t songAt = std::min(in.at, size);
    const size_t songLength = std::min<size_t>(size - songAt, kProgramCapacity);
    scene.Load(Bytes(data + songAt, data + songAt + songLength));
    const std::span<const uint8_t> song(data + songAt, songLength);

    work.assign(image.begin(), image.end());
    MemoryByteFile main(std::move(work));
    const uint32_t windowSize = ReadDispatchWindow(main, buffer);
    std::optional<DispatchSite> site = LocateDispatch(main, buffer, windowSize, number);
    Check(main.bytes() == image);
    if (!site) {
        work = main.Take();
        return 0;
    }
    Check(site->operandOffset > 0 && static_cast<size_t>(site->operandOffset) + 4 <= length);
    Check(site->oldAddress == static_cast<int32_t>(Le32At(image, site->operandOffset)));
    Check(site->oldRoom >= -9 || !site->roomMeasured);

    const DispatchSite found = *site;
    const int32_t len = scene.program.programLength;
    int questions = 0;
    auto decide = [&](SpliceQuestion q, int32_t askedLength, int32_t askedRoom) {
        ++questions;
        Check(askedLength == len && askedRoom == found.oldRoom);
        if (q == SpliceQuestion::DoesNotFit)
            Check(len > found.oldRoom);
        else
            Check(len <= found.oldRoom && found.roomMeasured);
        return kAnswers[flags & 3];
    };
    SplicePlan plan;
    const SpliceWriteResult outcome =
        SpliceSongProgram(main, scene.program, found, decide, {}, &plan);
    work = main.Take();
    const Bytes& after = work;

    // The loaded image is kept as loaded.
    Check(scene.program.Image().size() == song.size());
    CheckSame(scene.program.Image().data(), song.data(), song.size());
    Check(questions == ((len > found.oldRoom || found.roomMeasured) ? 1 : 0));
    if (outcome != SpliceWriteResult::Written) {
        Check(after == image);
        return 0;
    }
    const auto r = static_cast<uint64_t>(found.operandOffset);
    if (plan.placement == Placement::Appended) {
        static const Bytes padding(kAppendPadding, 0);
        const uint64_t e = image.size();
        const auto base = static_cast<int32_t>(e + 9);
        Check(after.size() == e + static_cast<uint64_t>(len) + 265);
        CheckUnchangedOutside(image, after, r, r + 4);
        Check(Le32At(after, r) == static_cast<uint32_t>(e));
        CheckHeader(after, e, base, len + kAppendPadding);
        CheckRelocatedProgram(after, e + 9, scene.program, base);
        CheckSame(after.data() + e + 9 + len, padding.data(), padding.size());
        return 0;
    }
    // In place: A lies inside the image (a header was read there, or the room was measured).
    const auto at = static_cast<uint64_t>(static_cast<uint32_t>(found.oldAddress));
    const int32_t base = AddWrap(found.oldAddress, kProgramHeaderSize);
    const bool newHeader = plan.placement == Placement::InPlaceNewHeader;
    // A measured room gets a header, unless the answer was to append an empty program, which
    // writes nothing.
    Check(!newHeader || found.roomMeasured);
    Check(newHeader || !found.roomMeasured || (len == 0 && plan.writes.empty()));
    const uint64_t from = newHeader ? at : at + 9;
    const uint64_t to = at + 9 + static_cast<uint64_t>(len);
    Check(after.size() == std::max<uint64_t>(image.size(), (newHeader || len) ? to : 0));
    CheckUnchangedOutside(image, after, from, to);
    // Never over the dispatch code that leads to the program: the word still starts it.
    Check(from >= to || !found.code.Covers(from, to - from));
    Check(Le32At(after, r) == static_cast<uint32_t>(found.oldAddress));
    if (newHeader)
        CheckHeader(after, at, base, found.oldRoom);
    CheckRelocatedProgram(after, at + 9, scene.program, base);
    return 0;
}
