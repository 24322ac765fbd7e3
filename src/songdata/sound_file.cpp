/*
 * Works out a sound's playing time from its first 32 bytes, without reading the sound data.
 * ProbeSoundFile reads the header through ReadStart, hands a full one to SoundLengthFromHeader,
 * and reports a failure both as a code and in words.
 */
#include "songdata/sound_file.h"

#include <array>
#include <cstring>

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
    // A shorter file gives a smaller count and no failure, so the caller must compare it with the
    // buffer size.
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
    // Reached only by a value that is none of the enumerators.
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
    // The tags are checked first, so a file with neither tags nor a byte rate is reported as
    // NotRiffWave.
    if (!IsRiffWaveHeader(header))
        return fail(SoundHeaderProblem::NotRiffWave);
    const uint64_t chunkSize = ReadLe32(&header[4]);
    const uint64_t bytesPerSecond = ReadLe32(&header[28]);
    // Also keeps the division below from dividing by zero.
    if (bytesPerSecond == 0)
        return fail(SoundHeaderProblem::NoBytesPerSecond);
    if (problem)
        *problem = SoundHeaderProblem::None;
    // Rounds down to whole tenths: a chunk size of 1764036 at 176400 bytes per second gives
    // 17640360 / 176400 = 100, which is 10 seconds.
    return chunkSize * 10 / bytesPerSecond;  // cannot overflow: at most (2^32 - 1) × 10
}

std::optional<uint64_t> ProbeSoundFile(const std::string& path, SoundHeaderProblem* problem,
                                       std::string* whyNot) {
    SoundHeaderProblem found = SoundHeaderProblem::None;
    std::array<uint8_t, kWavHeaderSize> header{};
    std::optional<size_t> n = ReadStart(path, header, whyNot);
    std::optional<uint64_t> length;
    if (n && *n < header.size())
        found = SoundHeaderProblem::TooShort;
    else if (n)
        length = SoundLengthFromHeader(header, &found);
    if (problem)
        *problem = found;
    // When the open failed, found is still None, so the open's reason already in whyNot is not
    // overwritten.
    if (whyNot && found != SoundHeaderProblem::None)
        *whyNot = SoundHeaderProblemText(found);
    return length;
}

}  // namespace utaba
