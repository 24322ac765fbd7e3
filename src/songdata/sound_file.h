// The length probe of a WAV sound file and the jukebox count file SONG_NO.BIN.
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

// The largest jukebox song count.
constexpr uint32_t kMaxSongCount = 59;

enum class SongCountResult {
    Written,     // the file holds 00 and the count
    OutOfRange,  // the count is above kMaxSongCount: nothing was written
    OpenFailed,  // the new file could not be made: nothing was written
};

// Writes the two bytes 00 and `count` to `path`, replacing the whole file at once
// (ReplaceFileContents). The caller guarantees a count of at least 1; this checks only the upper
// bound. On OpenFailed, `reason` (when given) gets why. A failure after the new file was made
// throws FileError with `path`.
SongCountResult WriteSongCount(uint32_t count, const std::string& path,
                               std::string* reason = nullptr);

// The count of the count file at `path`: its first two bytes as one big-endian number. Nothing
// when the file cannot be opened or holds fewer than two bytes.
std::optional<uint16_t> ReadSongCount(const std::string& path);

}  // namespace utaba
