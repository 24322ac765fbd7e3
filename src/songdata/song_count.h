// The jukebox count file SONG_NO.BIN (songdata/card_files.h names it): how many songs a
// jukebox card holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace utaba {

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
