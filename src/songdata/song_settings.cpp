#include "songdata/song_settings.h"

#include "app/song_data.h"
#include "res/templates.h"
#include "toolkit/atomic_file.h"
#include "toolkit/file.h"

namespace utaba {
namespace {

using namespace res;

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

constexpr uint16_t kTempoFast = 20, kTempoNormal = 30, kTempoSlow = 40;

// The low 16 bits of the number in an edit. A length probed from a long sound file is shown in
// full, beyond what the edit's number read holds (`asRead`); its low bits are taken from the
// digits themselves, as they are for any smaller number.
uint16_t LowBits16(const std::string& text, uint32_t asRead) {
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return static_cast<uint16_t>(asRead);
    uint32_t low = 0;
    for (char c : text)
        low = (low * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
    return static_cast<uint16_t>(low);
}

}  // namespace

const std::array<EyePaletteEntry, 10> EyePalette{{
    {"黒", MakeColour(0, 0, 0)},
    {"橙", MakeColour(175, 70, 0)},
    {"赤", MakeColour(255, 0, 0)},
    {"緑", MakeColour(0, 255, 0)},
    {"青", MakeColour(0, 0, 255)},
    {"桃", MakeColour(255, 0, 255)},
    {"水", MakeColour(0, 255, 255)},
    {"黄", MakeColour(255, 255, 0)},
    {"白", MakeColour(255, 255, 255)},
    {"他", std::nullopt},
}};

std::array<uint8_t, kSongSettingsSize> EncodeSongSettings(const SongSettings& s) {
    std::array<uint8_t, kSongSettingsSize> b{};
    Put16(&b[0], s.introLength);
    Put16(&b[2], s.songLength);
    Put16(&b[4], s.outroLength);
    Put16(&b[6], s.tempo);
    b[8] = s.eyeRed;
    b[10] = s.eyeGreen;
    b[12] = s.eyeBlue;
    return b;
}

SongSettings DecodeSongSettings(std::span<const uint8_t, kSongSettingsSize> b) {
    SongSettings s;
    s.introLength = Get16(&b[0]);
    s.songLength = Get16(&b[2]);
    s.outroLength = Get16(&b[4]);
    s.tempo = Get16(&b[6]);
    s.eyeRed = b[8];
    s.eyeGreen = b[10];
    s.eyeBlue = b[12];
    return s;
}

int PaletteEntryOf(ColourRef colour) {
    for (int i = 0; i < kOtherColourEntry; ++i) {
        if (EyePalette[i].colour == colour)
            return i;
    }
    return kOtherColourEntry;
}

bool ReadSongSettings(CSongData& state, CDialog& dialog) {
    std::array<uint8_t, kSongSettingsSize> bytes{};
    {
        CFile file;
        if (!file.Open(state.dataPath, CFile::Mode::Read))
            return false;
        size_t n = file.Read(bytes.data(), bytes.size());
        file.Close();
        if (n < bytes.size())
            return false;
    }
    SongSettings s = DecodeSongSettings(bytes);
    state.tempo = s.tempo == 0 ? kTempoNormal : s.tempo;
    state.eyeColour = MakeColour(s.eyeRed, s.eyeGreen, s.eyeBlue);

    dialog.SetDlgItemInt(kIdIntro, s.introLength);
    dialog.SetDlgItemInt(kIdSong, s.songLength);
    dialog.SetDlgItemInt(kIdOutro, s.outroLength);
    dialog.SetDlgItemInt(kIdTempoValue, state.tempo);
    dialog.Host().SetCurSel(kIdEyeColour, PaletteEntryOf(state.eyeColour));

    const bool other =
        state.tempo != kTempoFast && state.tempo != kTempoNormal && state.tempo != kTempoSlow;
    DialogHost& host = dialog.Host();
    host.SetCheck(kIdTempoFast, state.tempo == kTempoFast);
    host.SetCheck(kIdTempoNormal, state.tempo == kTempoNormal);
    host.SetCheck(kIdTempoSlow, state.tempo == kTempoSlow);
    host.SetCheck(kIdTempoOther, other);
    host.Enable(kIdTempoValue, other);
    return true;
}

bool WriteSongSettings(CSongData& state, CDialog& dialog) {
    DialogHost& host = dialog.Host();
    SongSettings s;
    s.introLength = static_cast<uint16_t>(dialog.GetDlgItemUInt(kIdIntro));
    s.songLength = LowBits16(host.GetText(kIdSong), dialog.GetDlgItemUInt(kIdSong));
    s.outroLength = static_cast<uint16_t>(dialog.GetDlgItemUInt(kIdOutro));
    if (host.GetCheck(kIdTempoFast)) {
        s.tempo = kTempoFast;
    } else if (host.GetCheck(kIdTempoNormal)) {
        s.tempo = kTempoNormal;
    } else if (host.GetCheck(kIdTempoSlow)) {
        s.tempo = kTempoSlow;
    } else {
        s.tempo = static_cast<uint16_t>(dialog.GetDlgItemUInt(kIdTempoValue));
    }
    s.eyeRed = static_cast<uint8_t>(state.eyeColour & 0xFF);
    s.eyeGreen = static_cast<uint8_t>((state.eyeColour >> 8) & 0xFF);
    s.eyeBlue = static_cast<uint8_t>((state.eyeColour >> 16) & 0xFF);
    const auto bytes = EncodeSongSettings(s);
    return ReplaceFileContents(state.dataPath, bytes);
}

void SelectEyeColour(CDialog& dialog, int listId, CSongData& state) {
    DialogHost& host = dialog.Host();
    int index = host.GetCurSel(listId);
    int count = host.GetCount(listId);
    if (index < 0)
        return;
    if (index == count - 1) {
        if (auto chosen = host.ChooseColour(state.eyeColour))
            state.eyeColour = *chosen & 0xFFFFFF;
        return;
    }
    if (index < kOtherColourEntry && EyePalette[index].colour)
        state.eyeColour = *EyePalette[index].colour;
}

}  // namespace utaba
