// The jukebox count file SONG_NO.BIN (songdata/card_files.h names it): how many songs a
// jukebox card holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace utaba {

// What a write of the count file did.
enum class SongCountResult {
    Written,     // the file holds 00 and the count
    OutOfRange,  // the count is not from 1 to 59 (IsSongCount): nothing was written
    OpenFailed,  // the new file could not be made: nothing was written
};

// A jukebox card holds songs 1 to 59: the count file names the last, and no song number or count
// outside this range is written.
constexpr uint32_t kMinSongCount = 1;
constexpr uint32_t kMaxSongCount = 59;

// Whether `n` is a jukebox song number or count, 1 to 59.
constexpr bool IsSongCount(int64_t n) {
    return n >= kMinSongCount && n <= kMaxSongCount;
}

// Writes the two bytes 00 and `count` to `path`, replacing the whole file at once
// (ReplaceFileContents), when IsSongCount(count). On OpenFailed, `reason` (when given) gets why.
// A failure after the new file was made throws FileError with `path`.
SongCountResult WriteSongCount(uint32_t count, const std::string& path,
                               std::string* reason = nullptr);

// The count of the count file at `path`: its first two bytes as one big-endian number. Nothing
// when the file cannot be opened or holds fewer than two bytes.
std::optional<uint16_t> ReadSongCount(const std::string& path);

}  // namespace utaba
