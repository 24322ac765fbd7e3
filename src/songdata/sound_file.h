// The length probe of a WAV sound file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace utaba {

// Bytes of the WAV header that the probe reads.
constexpr size_t kWavHeaderSize = 32;

// Why a sound file's header gives no length.
enum class SoundHeaderProblem {
    None,
    TooShort,          // fewer than 32 bytes
    NotRiffWave,       // no "RIFF" tag at offset 0 or no "WAVE" tag at offset 8
    NoBytesPerSecond,  // the average bytes per second are 0
};

// The reason for `problem` as utaba-card words it: "not a RIFF/WAVE file" for a file without
// the tags, "not a WAV file with a length in its header" for one too short or without bytes
// per second; empty for None.
const char* SoundHeaderProblemText(SoundHeaderProblem problem);

// Whether `header` begins with the "RIFF" tag and has the "WAVE" tag at offset 8. A file
// without them is no sound the robot can play, whatever its other bytes say.
bool IsRiffWaveHeader(std::span<const uint8_t, kWavHeaderSize> header);

// The playing time in tenths of a second from the first 32 bytes of a canonical RIFF/WAVE file:
// the RIFF chunk size (offset 4) × 10 ÷ the average bytes per second (offset 28), both
// 32-bit unsigned little-endian, the product in 64 bits. Nothing when the two tags are missing
// or the bytes per second are 0; no other field is checked. With `problem`, says which.
std::optional<uint64_t> SoundLengthFromHeader(std::span<const uint8_t, kWavHeaderSize> header,
                                              SoundHeaderProblem* problem = nullptr);

// The playing time of the sound file at `path`, from its header. Nothing when the file cannot
// be opened, holds fewer than 32 bytes, lacks the RIFF/WAVE tags or has 0 bytes per second;
// with `problem`, says which of the last three it was (None when the file did not open), and
// with `whyNot`, the reason in words: the open's, or SoundHeaderProblemText's. A file error
// after opening throws FileError.
std::optional<uint64_t> ProbeSoundFile(const std::string& path,
                                       SoundHeaderProblem* problem = nullptr,
                                       std::string* whyNot = nullptr);

}  // namespace utaba
