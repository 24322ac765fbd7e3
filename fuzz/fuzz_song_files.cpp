// The readers of the song files over arbitrary bytes: the song settings record (read into the
// main dialog and written back) and the WAV header probe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/song_data.h"
#include "songdata/song_settings.h"
#include "songdata/sound_file.h"
#include "support/app_fixture.h"

using namespace utaba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testing::AppFixture app;
    static const bool once = [] {
        app.Open();
        return true;
    }();
    (void)once;
    const std::vector<uint8_t> bytes(data, data + size);

    app.state().dataPath = app.Card("SONG_DATA.BIN");
    testing::WriteBytes(app.state().dataPath, bytes);
    if (ReadSongSettings(app.state(), *app.dlg)) {
        if (size < kSongSettingsSize)
            __builtin_trap();
        WriteSongSettings(app.state(), *app.dlg);
        auto back = testing::ReadBytes(app.state().dataPath);
        // Writing back keeps every field that was read; the ignored bytes become 0.
        for (size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 10u, 12u}) {
            if (back[i] != bytes[i])
                __builtin_trap();
        }
    }

    app.state().soundPath = app.Card("song.wav");
    testing::WriteBytes(app.state().soundPath, bytes);
    ProbeSoundFile(app.state(), *app.dlg);
    return 0;
}
