// The readers of the song files over arbitrary bytes, through the real file class: the input is
// written to a file, loaded as a song settings record and probed as a WAV header into a main
// dialog on the scripted host, and the record is written back. What the dialog shows and what
// the written file holds must be what a reading of the bytes written here from the rules gives;
// a file that is too short (or a WAV header without bytes per second) must change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/song_controls.h"
#include "dialogs/song_data.h"
#include "res/templates.h"
#include "songdata/song_settings.h"
#include "songdata/sound_file.h"
#include "support/program_folder.h"
#include "support/temp_dir.h"

using namespace utaba;
using namespace utaba::res;

namespace {

uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k)
        v |= static_cast<uint32_t>(p[k]) << (8 * k);
    return v;
}

// What a reader of the dialog sees.
struct Shown {
    std::vector<std::string> texts;
    std::vector<int> checks;
    int colourEntry;
    bool otherTempoEnabled;
    uint32_t eyeColour;
    bool operator==(const Shown&) const = default;
};

Shown Look(testing::ScriptedHost& host, CSongData& state) {
    Shown s;
    for (int id : {kIdIntro, kIdSong, kIdOutro, kIdTempoValue})
        s.texts.push_back(host.GetText(id));
    for (int id : {kIdTempoFast, kIdTempoNormal, kIdTempoSlow, kIdTempoOther})
        s.checks.push_back(host.GetCheck(id));
    s.colourEntry = host.GetCurSel(kIdEyeColour);
    s.otherTempoEnabled = host.IsEnabled(kIdTempoValue);
    s.eyeColour = state.eyeColour;
    return s;
}

// The palette's nine colours, red + green * 256 + blue * 65536, in list order.
constexpr uint32_t kPalette[9] = {0x000000, 0x0046AF, 0x0000FF, 0x00FF00, 0xFF0000,
                                  0xFF00FF, 0xFFFF00, 0x00FFFF, 0xFFFFFF};

// What loading the 16 bytes at `r` shows.
Shown ExpectedRecord(const uint8_t* r, const Shown& before) {
    Shown s = before;
    uint32_t tempo = Le(r + 6, 2);
    if (tempo == 0)
        tempo = 30;
    s.texts = {std::to_string(Le(r, 2)), std::to_string(Le(r + 2, 2)), std::to_string(Le(r + 4, 2)),
               std::to_string(tempo)};
    const bool other = tempo != 20 && tempo != 30 && tempo != 40;
    s.checks = {tempo == 20, tempo == 30, tempo == 40, other};
    s.otherTempoEnabled = other;
    s.eyeColour = r[8] | (r[10] << 8) | (r[12] << 16);
    s.colourEntry = 9;
    for (int i = 8; i >= 0; --i) {
        if (kPalette[i] == s.eyeColour)
            s.colourEntry = i;
    }
    return s;
}

// The record that writing it back gives: the lengths, the tempo as the buttons show it, the
// colour's low bytes, zeros elsewhere.
std::vector<uint8_t> ExpectedWrite(const uint8_t* r) {
    std::vector<uint8_t> w(16, 0);
    for (int k = 0; k < 6; ++k)
        w[k] = r[k];
    const uint32_t tempo = Le(r + 6, 2) == 0 ? 30 : Le(r + 6, 2);
    w[6] = static_cast<uint8_t>(tempo);
    w[7] = static_cast<uint8_t>(tempo >> 8);
    w[8] = r[8];
    w[10] = r[10];
    w[12] = r[12];
    return w;
}

struct Scene {
    testing::ProgramFolder app;
    std::string input, output;
    Scene() {
        app.Open();
        input = app.Card("input.BIN");
        output = app.Card("output.BIN");
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The files live in memory: no flush ever reaches a disk.
    setenv("TMPDIR", "/dev/shm", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene* scene = new Scene;
    testing::ScriptedHost& host = *scene->app.host;
    CSongData& state = scene->app.state();
    CDialog& dialog = *scene->app.dlg;
    testing::WriteBytes(scene->input, std::vector<uint8_t>(data, data + size));

    // The WAV header: the length in tenths of a second, intro and outro 0.
    Shown before = Look(host, state);
    state.soundPath = scene->input;
    const bool probed = ProbeSoundIntoDialog(state, dialog);
    Shown after = Look(host, state);
    const bool tagged =
        size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
    if (size < 32 || !tagged || Le(data + 28, 4) == 0) {
        if (probed || after != before)
            __builtin_trap();
    } else {
        Shown expected = before;
        expected.texts[0] = "0";
        expected.texts[1] = std::to_string(uint64_t{Le(data + 4, 4)} * 10 / Le(data + 28, 4));
        expected.texts[2] = "0";
        if (!probed || after != expected)
            __builtin_trap();
    }

    // The record.
    before = after;
    state.dataPath = scene->input;
    const bool read = LoadRecordIntoDialog(state, dialog);
    after = Look(host, state);
    if (size < 16) {
        if (read || after != before)
            __builtin_trap();
        return 0;
    }
    if (!read || after != ExpectedRecord(data, before))
        __builtin_trap();
    if (!WriteSongSettings(scene->output, RecordFromDialog(state, dialog)) ||
        testing::ReadBytes(scene->output) != ExpectedWrite(data))
        __builtin_trap();
    return 0;
}
