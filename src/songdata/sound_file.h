// The length probe of a WAV sound file and the jukebox count file SONG_NO.BIN.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace utaba {

class CDialog;
class CSongData;

// Bytes of the WAV header that the probe reads.
constexpr size_t kWavHeaderSize = 32;

// The playing time in tenths of a second from the first 32 bytes of a canonical RIFF/WAVE file:
// the RIFF chunk size (offset 4) × 10 ÷ the average bytes per second (offset 28), both
// 32-bit unsigned little-endian, the product in 64 bits. Nothing when the bytes per second are
// 0. No other field is checked.
std::optional<uint64_t> SoundLengthFromHeader(std::span<const uint8_t, kWavHeaderSize> header);

// Reads the header of state.soundPath and shows the length in edit 1001, with edits 1000 and
// 1002 set to 0. False, with the dialog unchanged and no message, when the file cannot be
// opened, holds fewer than 32 bytes or has 0 bytes per second.
bool ProbeSoundFile(CSongData& state, CDialog& dialog);

// The largest jukebox song count.
constexpr uint32_t kMaxSongCount = 59;

// Writes the two bytes 00 and `count` to `path`, replacing the whole file at once
// (ReplaceFileContents). A count above 59 shows message 118 and writes nothing. False then, or
// when the file cannot be made (no message); a later failure throws FileError with `path`. The
// caller guarantees a count of at least 1.
bool WriteSongCount(CDialog& dialog, uint32_t count, const std::string& path);

}  // namespace utaba
