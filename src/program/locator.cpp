#include "program/locator.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "program/walk.h"

namespace utaba {
namespace {

constexpr uint8_t kDispatchMarks[] = {0xD1, 0xD9, kOpBranch};
constexpr uint8_t kPrefixData = 0xC4;
constexpr uint8_t kPrefixModeA = 0xCC;
constexpr uint8_t kPrefixModeB = 0xCD;
// Bytes of a handler's optional prefix: one byte, a C4 instruction and a CC or CD instruction.
constexpr int32_t kPrefixLength = 11;

// The bytes read from the file. Positions are file offsets computed with 32-bit wrap-around;
// a position outside the bytes read holds nothing.
class Window {
  public:
    Window(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    uint32_t size() const { return size_; }

    bool ByteIs(int32_t base, int32_t delta, uint8_t value) const {
        int32_t pos = AddWrap(base, delta);
        return pos >= 0 && static_cast<uint32_t>(pos) < size_ && data_[pos] == value;
    }

    std::optional<int32_t> Le32(int32_t base, int32_t delta) const {
        int32_t pos = AddWrap(base, delta);
        if (pos < 0 || static_cast<uint32_t>(pos) > size_ || size_ - pos < 4)
            return std::nullopt;
        return ReadLe32(data_ + pos);
    }

  private:
    const uint8_t* data_;
    uint32_t size_;
};

// The seven bytes in front of handler address position `i` are `number` as a 32-bit value
// (its top two bytes 0) followed by D1 D9 E0. `i` is at least 7.
bool PatternBefore(const uint8_t* bytes, uint32_t i, int32_t number) {
    const uint8_t* p = bytes + i - 7;
    return p[6] == kDispatchMarks[2] && p[0] == static_cast<uint8_t>(number) &&
           p[1] == static_cast<uint8_t>(number >> 8) && p[2] == 0 && p[3] == 0 &&
           p[4] == kDispatchMarks[0] && p[5] == kDispatchMarks[1];
}

// Steps over the optional eleven-byte prefix at `t`, following the jump that may stand behind
// it. Nothing when that jump's address cannot be read.
std::optional<int32_t> SkipPrefix(const Window& w, int32_t t) {
    bool prefixed = w.ByteIs(t, 1, kPrefixData) &&
                    (w.ByteIs(t, 6, kPrefixModeA) || w.ByteIs(t, 6, kPrefixModeB));
    if (!prefixed)
        return t;
    if (!w.ByteIs(t, kPrefixLength, kOpJump))
        return AddWrap(t, kPrefixLength);
    return w.Le32(t, kPrefixLength + 1);
}

// R of the handler at `h`: its 0x82 instruction stands at h + 10, or behind the jump at
// h + 11. Nothing when neither leads to an 0x82 whose operand can be read.
std::optional<int32_t> FindStart(const Window& w, int32_t h) {
    if (!w.ByteIs(h, 10, kOpStart)) {
        if (!w.ByteIs(h, 11, kOpJump))
            return std::nullopt;
        std::optional<int32_t> target = w.Le32(h, 12);
        if (!target || !w.ByteIs(*target, 10, kOpStart))
            return std::nullopt;
        h = *target;
    }
    int32_t r = AddWrap(h, 11);
    if (!w.Le32(r, 0))
        return std::nullopt;
    return r;
}

// The room recorded in the header an earlier splice left at `a`: one is there when the four
// bytes at a + 1 hold a + 9. An address before the file's start has no header.
std::optional<int32_t> ReadHeaderRoom(ByteFile& file, int32_t a) {
    if (a < 0)
        return std::nullopt;
    uint8_t fields[8];
    file.Seek(static_cast<uint64_t>(a) + 1);
    if (file.Read(fields, sizeof fields) != sizeof fields)
        return std::nullopt;
    if (ReadLe32(fields) != AddWrap(a, kProgramHeaderSize))
        return std::nullopt;
    return ReadLe32(fields + 4);
}

// The measured program ends at `f` when a jump stands five bytes back or an end one byte back
// (raw bytes, whatever instruction they belong to) and every jump seen so far that points past
// the program's start lands before `f`.
bool EndsAt(const uint8_t* code, uint32_t f, int32_t reach) {
    if (f <= 4 || reach <= 0 || static_cast<uint32_t>(reach) >= f)
        return false;
    return code[f - 5] == kOpJump || code[f - 1] == kOpEnd;
}

// Reads up to a window's worth of bytes from `a` on into `buffer`; none when `a` lies before the
// file's start.
uint32_t ReadProgramAt(ByteFile& file, int32_t a, uint8_t* buffer) {
    if (a < 0)
        return 0;
    file.Seek(static_cast<uint64_t>(a));
    return static_cast<uint32_t>(file.Read(buffer, kDispatchWindowSize));
}

}  // namespace

int32_t FindDispatch(const uint8_t* window, uint32_t size, int32_t number) {
    if (size < kDispatchSearchStart + 4)
        return 0;
    Window w(window, size);
    // Handler address positions i with all four bytes of T read.
    const uint32_t last = std::min(kDispatchWindowSize - 1, size - 4);
    for (uint32_t i = kDispatchSearchStart; i <= last; ++i) {
        // The E0 in front of T, found by memchr: most positions cost no more than a read.
        const void* mark = std::memchr(window + i - 1, kOpBranch, last - i + 1);
        if (!mark)
            break;
        i = static_cast<uint32_t>(static_cast<const uint8_t*>(mark) - window) + 1;
        if (!PatternBefore(window, i, number))
            continue;
        std::optional<int32_t> h = SkipPrefix(w, ReadLe32(window + i));
        if (!h)
            continue;
        if (std::optional<int32_t> r = FindStart(w, *h))
            return *r;
    }
    return 0;
}

int32_t MeasureRoom(const uint8_t* code, uint32_t size, int32_t a) {
    int32_t reach = 0;
    for (uint32_t f = 0; f < size;) {
        if (EndsAt(code, f, reach))
            return static_cast<int32_t>(f) - kProgramHeaderSize;
        Instruction ins = DecodeInstruction(code, size, f);
        if (!ins.complete)
            break;
        if (ins.opcode == kOpJump || ins.opcode == kOpBranch)
            reach = std::max(reach, SubWrap(ReadLe32(code + f + 1), a));
        f += ins.length;
    }
    return static_cast<int32_t>(size) - kProgramHeaderSize;
}

uint32_t ReadDispatchWindow(ByteFile& image, LocatorBuffer& buffer) {
    return static_cast<uint32_t>(image.Read(buffer.data(), kDispatchWindowSize));
}

void SettleRoom(ByteFile& image, int32_t address, LocatorBuffer& scratch, DispatchSite& site) {
    if (std::optional<int32_t> room = ReadHeaderRoom(image, address)) {
        site.oldRoom = *room;
        site.roomMeasured = false;
        return;
    }
    uint32_t size = ReadProgramAt(image, address, scratch.data());
    site.roomMeasured = true;
    site.oldRoom = MeasureRoom(scratch.data(), size, address);
}

std::optional<DispatchSite> LocateDispatch(ByteFile& image, LocatorBuffer& buffer,
                                           uint32_t windowSize, int32_t number) {
    const int32_t r = FindDispatch(buffer.data(), windowSize, number);
    if (r == 0)
        return std::nullopt;
    DispatchSite site;
    site.operandOffset = r;
    site.oldAddress = ReadLe32(buffer.data() + r);
    SettleRoom(image, site.oldAddress, buffer, site);
    return site;
}

std::optional<DispatchSite> LocateDispatch(ByteFile& image, int32_t number) {
    LocatorBuffer buffer;
    image.Seek(0);
    const uint32_t size = ReadDispatchWindow(image, buffer);
    return LocateDispatch(image, buffer, size, number);
}

}  // namespace utaba
