#include "songdata/sound_file.h"

#include <array>
#include <cstring>

#include "toolkit/atomic_file.h"
#include "toolkit/bytes.h"
#include "toolkit/file.h"

namespace utaba {
namespace {

// Reads up to `buffer.size()` bytes from the start of `path`; nothing when it cannot be opened.
template <size_t N>
std::optional<size_t> ReadStart(const std::string& path, std::array<uint8_t, N>& buffer) {
    CFile file;
    if (!file.Open(path, CFile::Mode::Read))
        return std::nullopt;
    size_t n = file.Read(buffer.data(), buffer.size());
    file.Close();
    return n;
}

}  // namespace

const char* SoundHeaderProblemText(SoundHeaderProblem problem) {
    switch (problem) {
        case SoundHeaderProblem::None:
            return "";
        case SoundHeaderProblem::NotRiffWave:
            return "not a RIFF/WAVE file";
        case SoundHeaderProblem::TooShort:
        case SoundHeaderProblem::NoBytesPerSecond:
            return "not a WAV file with a length in its header";
    }
    return "";
}

bool IsRiffWaveHeader(std::span<const uint8_t, kWavHeaderSize> header) {
    return std::memcmp(header.data(), "RIFF", 4) == 0 && std::memcmp(&header[8], "WAVE", 4) == 0;
}

std::optional<uint64_t> SoundLengthFromHeader(std::span<const uint8_t, kWavHeaderSize> header,
                                              SoundHeaderProblem* problem) {
    const auto fail = [&](SoundHeaderProblem why) -> std::optional<uint64_t> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (!IsRiffWaveHeader(header))
        return fail(SoundHeaderProblem::NotRiffWave);
    const uint64_t chunkSize = ReadLe32(&header[4]);
    const uint64_t bytesPerSecond = ReadLe32(&header[28]);
    if (bytesPerSecond == 0)
        return fail(SoundHeaderProblem::NoBytesPerSecond);
    if (problem)
        *problem = SoundHeaderProblem::None;
    return chunkSize * 10 / bytesPerSecond;  // cannot overflow: at most (2^32 - 1) × 10
}

std::optional<uint64_t> ProbeSoundFile(const std::string& path, SoundHeaderProblem* problem) {
    if (problem)
        *problem = SoundHeaderProblem::None;
    std::array<uint8_t, kWavHeaderSize> header{};
    std::optional<size_t> n = ReadStart(path, header);
    if (!n)
        return std::nullopt;
    if (*n < header.size()) {
        if (problem)
            *problem = SoundHeaderProblem::TooShort;
        return std::nullopt;
    }
    return SoundLengthFromHeader(header, problem);
}

SongCountResult WriteSongCount(uint32_t count, const std::string& path) {
    if (!IsSongCount(count))
        return SongCountResult::OutOfRange;
    const uint8_t bytes[2] = {0, static_cast<uint8_t>(count)};
    return ReplaceFileContents(path, bytes) ? SongCountResult::Written
                                            : SongCountResult::OpenFailed;
}

std::optional<uint16_t> ReadSongCount(const std::string& path) {
    std::array<uint8_t, 2> bytes{};
    std::optional<size_t> n = ReadStart(path, bytes);
    if (!n || *n < bytes.size())
        return std::nullopt;
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

}  // namespace utaba
