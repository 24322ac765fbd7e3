#include "songdata/sound_file.h"

#include <array>

#include "toolkit/bytes.h"
#include "toolkit/file.h"

namespace utaba {
namespace {

// Reads up to `buffer.size()` bytes from the start of `path`; nothing when it cannot be opened,
// and then `openFailure` (when given) gets the reason.
template <size_t N>
std::optional<size_t> ReadStart(const std::string& path, std::array<uint8_t, N>& buffer,
                                std::string* openFailure = nullptr) {
    CFile file;
    if (FileResult opened = file.Open(path, CFile::Mode::Read); !opened) {
        if (openFailure)
            *openFailure = opened.reason;
        return std::nullopt;
    }
    size_t n = file.Read(buffer.data(), buffer.size());
    file.Close();
    return n;
}

}  // namespace

std::optional<uint64_t> SoundLengthFromHeader(std::span<const uint8_t, kWavHeaderSize> header) {
    const uint64_t chunkSize = ReadLe32(&header[4]);
    const uint64_t bytesPerSecond = ReadLe32(&header[28]);
    if (bytesPerSecond == 0)
        return std::nullopt;
    return chunkSize * 10 / bytesPerSecond;  // cannot overflow: at most (2^32 - 1) × 10
}

std::optional<uint64_t> ProbeSoundFile(const std::string& path, std::string* openFailure) {
    std::array<uint8_t, kWavHeaderSize> header{};
    std::optional<size_t> n = ReadStart(path, header, openFailure);
    if (!n || *n < header.size())
        return std::nullopt;
    return SoundLengthFromHeader(header);
}

}  // namespace utaba
