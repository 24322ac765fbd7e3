/*
 * Stores and reads back the jukebox count as two bytes; the writer refuses a count out of range,
 * while the reader returns whatever number the bytes form.
 */
#include "songdata/song_count.h"

#include "toolkit/atomic_file.h"
#include "toolkit/file.h"

namespace utaba {

SongCountResult WriteSongCount(uint32_t count, const std::string& path, std::string* reason) {
    if (!IsSongCount(count))
        return SongCountResult::OutOfRange;
    // The range check above makes the cast lossless: 12 songs become the bytes 00 0C.
    const uint8_t bytes[2] = {0, static_cast<uint8_t>(count)};
    if (FileResult replaced = ReplaceFileContents(path, bytes); !replaced) {
        if (reason)
            *reason = replaced.reason;
        return SongCountResult::OpenFailed;
    }
    return SongCountResult::Written;
}

std::optional<uint16_t> ReadSongCount(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::Mode::Read))
        return std::nullopt;
    uint8_t bytes[2] = {};
    const size_t n = file.Read(bytes, sizeof bytes);
    file.Close();
    if (n < sizeof bytes)
        return std::nullopt;
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

}  // namespace utaba
