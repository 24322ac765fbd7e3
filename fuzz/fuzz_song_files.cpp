// The readers of the song files over arbitrary bytes: the song settings record and the WAV
// header probe.
#include <cstddef>
#include <cstdint>
#include <span>

#include "songdata/song_settings.h"
#include "songdata/sound_file.h"

using namespace utaba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= kSongSettingsSize) {
        SongSettings s = DecodeSongSettings(
            std::span<const uint8_t, kSongSettingsSize>(data, kSongSettingsSize));
        auto back = EncodeSongSettings(s);
        for (size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 12u}) {
            if (back[i] != data[i])
                __builtin_trap();
        }
        for (size_t i : {9u, 11u, 13u, 14u, 15u}) {
            if (back[i] != 0)
                __builtin_trap();
        }
    }
    if (size >= kWavHeaderSize) {
        auto length =
            SoundLengthFromHeader(std::span<const uint8_t, kWavHeaderSize>(data, kWavHeaderSize));
        if (length && *length > 42949672950ull)
            __builtin_trap();
    }
    return 0;
}
