#include "songdata/sound_file.h"

#include <gtest/gtest.h>

#include "app/song_data.h"
#include "support/app_fixture.h"
#include "support/wav_builder.h"

namespace utaba {
namespace {

using namespace res;
using testing::AppFixture;
using testing::ReadBytes;
using testing::WavFile;
using testing::WavHeader;
using testing::WriteBytes;

TEST(SoundProbe, LengthInTenthsOfASecond) {
    struct Case {
        std::vector<uint8_t> file;
        const char* length;  // nullptr: the probe fails
    };
    const Case cases[] = {
        {WavFile(44100, 2, 1764000), "100"},  // 10 s of 16-bit stereo
        {WavFile(44100, 1, 441000), "50"},    // 5 s of 16-bit mono
        {WavHeader(300000000, 176400), "17006"},
        {WavHeader(0xFFFFFFFF, 1), "42949672950"},  // shown in full
        {WavHeader(1764036, 0), nullptr},           // nothing is divided by 0
        {WavHeader(1764036, 176400, 31), nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        AppFixture app;
        app.Open();
        app.state().soundPath = app.Card("song.wav");
        WriteBytes(app.state().soundPath, c.file);
        app.host->Type(kIdIntro, "12");
        app.host->Type(kIdOutro, "34");
        app.host->Click(kIdTempoSlow);
        bool ok = ProbeSoundFile(app.state(), *app.dlg);
        EXPECT_EQ(ok, c.length != nullptr);
        if (c.length) {
            EXPECT_EQ(app.host->GetText(kIdSong), c.length);
            EXPECT_EQ(app.host->GetText(kIdIntro), "0");
            EXPECT_EQ(app.host->GetText(kIdOutro), "0");
        } else {
            EXPECT_EQ(app.host->GetText(kIdSong), "0");
            EXPECT_EQ(app.host->GetText(kIdIntro), "12");
        }
        EXPECT_EQ(app.host->GetCheck(kIdTempoSlow), 1);
        EXPECT_TRUE(app.host->script().messages.empty());
    }
}

TEST(SoundProbe, MissingFileFails) {
    AppFixture app;
    app.Open();
    app.state().soundPath = app.Card("none.wav");
    EXPECT_FALSE(ProbeSoundFile(app.state(), *app.dlg));
}

TEST(SongCount, WritesTheCountAfterAZeroByte) {
    AppFixture app;
    app.Open();
    const std::string path = app.Card("SONG_NO.BIN");
    ASSERT_TRUE(WriteSongCount(*app.dlg, 1, path));
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0x00, 0x01}));
    ASSERT_TRUE(WriteSongCount(*app.dlg, 59, path));
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0x00, 0x3B}));
    EXPECT_TRUE(app.host->script().messages.empty());

    EXPECT_FALSE(WriteSongCount(*app.dlg, 60, path));
    EXPECT_EQ(app.host->script().MessageIds(), (std::vector<int>{kMsgJukeboxCountRange}));
    EXPECT_EQ(app.host->script().messages[0].icon, Icon::Error);
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0x00, 0x3B}));  // left as it was
}

}  // namespace
}  // namespace utaba
