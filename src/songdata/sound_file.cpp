#include "songdata/sound_file.h"

#include <array>

#include "app/song_data.h"
#include "res/messages.h"
#include "res/templates.h"
#include "toolkit/atomic_file.h"
#include "toolkit/dialog.h"
#include "toolkit/file.h"

namespace utaba {
namespace {

uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

std::optional<uint64_t> SoundLengthFromHeader(std::span<const uint8_t, kWavHeaderSize> header) {
    const uint64_t chunkSize = Get32(&header[4]);
    const uint64_t bytesPerSecond = Get32(&header[28]);
    if (bytesPerSecond == 0)
        return std::nullopt;
    return chunkSize * 10 / bytesPerSecond;  // cannot overflow: at most (2^32 - 1) × 10
}

bool ProbeSoundFile(CSongData& state, CDialog& dialog) {
    std::array<uint8_t, kWavHeaderSize> header{};
    {
        CFile file;
        if (!file.Open(state.soundPath, CFile::Mode::Read))
            return false;
        size_t n = file.Read(header.data(), header.size());
        file.Close();
        if (n < header.size())
            return false;
    }
    auto length = SoundLengthFromHeader(header);
    if (!length)
        return false;
    dialog.SetDlgItemInt(res::kIdIntro, 0);
    // Shown in full, even above 65535; a record written later keeps its low 16 bits.
    dialog.Host().SetText(res::kIdSong, std::to_string(*length));
    dialog.SetDlgItemInt(res::kIdOutro, 0);
    return true;
}

bool WriteSongCount(CDialog& dialog, uint32_t count, const std::string& path) {
    if (count > kMaxSongCount) {
        dialog.ShowMessage(res::kMsgJukeboxCountRange);
        return false;
    }
    const uint8_t bytes[2] = {0, static_cast<uint8_t>(count)};
    return ReplaceFileContents(path, bytes);
}

}  // namespace utaba
