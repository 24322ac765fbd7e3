// The length probe of a WAV sound file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace utaba {

// Bytes of the WAV header that the probe reads.
constexpr size_t kWavHeaderSize = 32;

// The playing time in tenths of a second from the first 32 bytes of a canonical RIFF/WAVE file:
// the RIFF chunk size (offset 4) × 10 ÷ the average bytes per second (offset 28), both
// 32-bit unsigned little-endian, the product in 64 bits. Nothing when the bytes per second are
// 0. No other field is checked.
std::optional<uint64_t> SoundLengthFromHeader(std::span<const uint8_t, kWavHeaderSize> header);

// The playing time of the sound file at `path`, from its header. Nothing when the file cannot
// be opened (then `openFailure`, when given, gets the reason), holds fewer than 32 bytes or has
// 0 bytes per second. A file error after opening throws FileError.
std::optional<uint64_t> ProbeSoundFile(const std::string& path, std::string* openFailure = nullptr);

}  // namespace utaba
