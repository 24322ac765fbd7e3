// The song settings record and the sound probe as the main dialog shows and takes them.
#include "dialogs/song_controls.h"

#include <gtest/gtest.h>

#include "dialogs/song_data.h"
#include "support/fixture_bytes.h"
#include "support/program_folder.h"
#include "support/wav_builder.h"
#include "toolkit/file_seam.h"

namespace utaba {
namespace {

using namespace res;
using testing::ProgramFolder;
using testing::ReadBytes;
using testing::WriteBytes;

using Bytes = std::vector<uint8_t>;

// A record of these fields.
Bytes Record(uint16_t intro, uint16_t song, uint16_t outro, uint16_t tempo, uint8_t r, uint8_t g,
             uint8_t b) {
    // The qualifier is needed: a plain Record here would name this function, not the shared
    // builder.
    return testing::Record({intro, song, outro, tempo, r, g, b});
}

// The main dialog restored from a record at DATA_PATH.
class SongSettingsTest : public ::testing::Test {
  protected:
    // Both files must be in place before Open, which follows DATA_PATH to the record. Tests call
    // this repeatedly on one fixture, and each call replaces the record and the settings first.
    void OpenWithRecord(const Bytes& bytes) {
        WriteBytes(record, bytes);
        app.WriteSettings("[PROGRAM]\r\nDATA_PATH=" + record + "\r\n");
        app.Open();
    }
    // Writes the record from the dialog as it stands and returns its bytes.
    Bytes WriteBack() {
        // This overwrites the record the dialog was opened from, so a later load from the same
        // path sees the new bytes.
        EXPECT_TRUE(WriteSongSettings(record, RecordFromDialog(app.state(), *app.dlg)));
        return ReadBytes(record);
    }
    // Returns the first checked button, or 0 if none is. A second checked button would go
    // unnoticed here, which is why TempoChoices also counts them.
    int Checked() {
        for (int id : {kIdTempoFast, kIdTempoNormal, kIdTempoSlow, kIdTempoOther}) {
            if (app.host->GetCheck(id))
                return id;
        }
        return 0;
    }

    // Must stay above `record`, whose initialiser calls app.Card: members are initialised in the
    // order they are declared.
    ProgramFolder app;
    std::string record = app.Card("SONG_DATA.BIN");
};

TEST_F(SongSettingsTest, ReadsTheRecordIntoTheControls) {
    OpenWithRecord(Record(50, 1234, 30, 30, 175, 70, 0));
    EXPECT_EQ(app.host->GetText(kIdIntro), "50");
    EXPECT_EQ(app.host->GetText(kIdSong), "1234");
    EXPECT_EQ(app.host->GetText(kIdOutro), "30");
    EXPECT_EQ(app.host->GetText(kIdTempoValue), "30");
    EXPECT_EQ(Checked(), kIdTempoNormal);
    EXPECT_FALSE(app.host->IsEnabled(kIdTempoValue));
    EXPECT_EQ(app.host->GetCurSel(kIdEyeColour), 1);
    EXPECT_EQ(app.state().eyeColour, MakeColour(175, 70, 0));
    EXPECT_EQ(WriteBack(), Record(50, 1234, 30, 30, 175, 70, 0));
}

TEST_F(SongSettingsTest, TempoChoices) {
    struct Case {
        uint16_t stored;
        int checked;
        const char* shown;
        bool otherEnabled;
        uint16_t written;
    };
    // A stored 0 is taken as 30, so it selects the normal tempo and is written back as 30. The
    // values 20, 30 and 40 have buttons of their own; others, such as 25, go to the free field.
    // 65535 must appear unsigned, not as -1.
    const Case cases[] = {
        {0, kIdTempoNormal, "30", false, 30},         {20, kIdTempoFast, "20", false, 20},
        {40, kIdTempoSlow, "40", false, 40},          {25, kIdTempoOther, "25", true, 25},
        {65535, kIdTempoOther, "65535", true, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        OpenWithRecord(Record(1, 2, 3, c.stored, 0, 0, 0));
        EXPECT_EQ(Checked(), c.checked);
        // Every button is set explicitly, so nothing else stays checked.
        int checkedCount = 0;
        for (int id : {kIdTempoFast, kIdTempoNormal, kIdTempoSlow, kIdTempoOther})
            checkedCount += app.host->GetCheck(id);
        EXPECT_EQ(checkedCount, 1);
        EXPECT_EQ(app.host->GetText(kIdTempoValue), c.shown);
        EXPECT_EQ(app.host->IsEnabled(kIdTempoValue), c.otherEnabled);
        EXPECT_EQ(WriteBack(), Record(1, 2, 3, c.written, 0, 0, 0));
    }
}

TEST_F(SongSettingsTest, ColourNotInThePaletteSelectsOtherAndIsKept) {
    OpenWithRecord(Record(0, 0, 0, 30, 1, 2, 3));
    EXPECT_EQ(app.host->GetCurSel(kIdEyeColour), kOtherColourEntry);
    EXPECT_EQ(WriteBack(), Record(0, 0, 0, 30, 1, 2, 3));
}

TEST_F(SongSettingsTest, IgnoredBytesReadAsZerosAndAreWrittenAsZeros) {
    Bytes junk = Record(7, 8, 9, 40, 255, 255, 255);
    // Bytes 9, 11 and 13 follow the single-byte colour parts at 8, 10 and 12. Were red read as 16
    // bits it would be 0xA5FF, and white would not be recognised.
    for (size_t i : {9u, 11u, 13u, 14u, 15u})
        junk[i] = 0xA5;
    OpenWithRecord(junk);
    EXPECT_EQ(app.host->GetCurSel(kIdEyeColour), 8);  // "白"
    EXPECT_EQ(WriteBack(), Record(7, 8, 9, 40, 255, 255, 255));
}

TEST_F(SongSettingsTest, ShortFilesAreRefusedAndChangeNothing) {
    // An empty file and one a single byte short of a full record.
    for (size_t size : {0u, 15u}) {
        // Were a 15-byte file accepted, the song field would show 0x1111, that is 4369, instead of
        // 0.
        OpenWithRecord(Bytes(size, 0x11));  // start-up falls back on the defaults
        EXPECT_EQ(app.host->GetText(kIdSong), "0");
        // The explicit load reports the refusal and leaves the defaults set at start-up in place.
        EXPECT_FALSE(LoadRecordIntoDialog(app.state(), *app.dlg));
        EXPECT_EQ(app.host->GetText(kIdTempoValue), "50");
        EXPECT_EQ(app.state().eyeColour, MakeColour(175, 70, 0));
    }
    Bytes longer = Record(5, 6, 7, 20, 0, 0, 255);
    // Extra bytes do no harm: a 40-byte file is accepted and its leading fields are used.
    longer.resize(40, 0x77);
    OpenWithRecord(longer);
    EXPECT_EQ(app.host->GetText(kIdSong), "6");
}

TEST_F(SongSettingsTest, WrittenValuesKeepTheirLow16Bits) {
    OpenWithRecord(Record(0, 0, 0, 30, 0, 0, 0));
    // 70000 - 65536 = 4464 is what 16 bits keep. Text that is no number and an empty field both
    // give 0.
    app.host->Type(kIdIntro, "70000");
    app.host->Type(kIdSong, "abc");
    app.host->Type(kIdOutro, "");
    EXPECT_EQ(WriteBack(), Record(4464, 0, 0, 30, 0, 0, 0));
}

TEST_F(SongSettingsTest, OtherTempoIsReadOnlyWhenOtherIsChecked) {
    OpenWithRecord(Record(0, 0, 0, 25, 0, 0, 0));
    app.host->Type(kIdTempoValue, "");
    EXPECT_EQ(WriteBack(), Record(0, 0, 0, 0, 0, 0, 0));  // reads back as 30
    app.host->Type(kIdTempoValue, "abc");
    // With a fixed tempo chosen, the "abc" left in the field is ignored and 20 is written.
    app.host->Click(kIdTempoFast);
    EXPECT_EQ(WriteBack(), Record(0, 0, 0, 20, 0, 0, 0));
}

TEST_F(SongSettingsTest, EyeColourFollowsTheList) {
    OpenWithRecord(Record(0, 0, 0, 30, 0, 0, 0));
    app.host->Choose(kIdEyeColour, 8);  // "白"
    EXPECT_EQ(WriteBack(), Record(0, 0, 0, 30, 255, 255, 255));

    // The answer has to be waiting before the choice, which opens the colour chooser at once.
    app.host->script().colours.push_back(MakeColour(10, 20, 30));
    app.host->Choose(kIdEyeColour, kOtherColourEntry);
    // One request, starting from the current white, also shows that choosing 白 itself opened no
    // chooser.
    EXPECT_EQ(app.host->script().colourRequests,
              (std::vector<ColourRef>{MakeColour(255, 255, 255)}));
    EXPECT_EQ(WriteBack(), Record(0, 0, 0, 30, 10, 20, 30));

    app.host->script().colours.push_back(std::nullopt);  // cancelled: the colour stays
    app.host->Choose(kIdEyeColour, kOtherColourEntry);
    EXPECT_EQ(app.host->GetCurSel(kIdEyeColour), kOtherColourEntry);
    EXPECT_EQ(WriteBack(), Record(0, 0, 0, 30, 10, 20, 30));
}

TEST(SoundProbeIntoDialog, ShowsTheLengthAndZerosTheIntroAndOutroOnly) {
    struct Case {
        std::vector<uint8_t> file;
        const char* length;  // nullptr: the probe fails
    };
    // The second row gives 0xFFFFFFFF * 10 / 1 = 42949672950, more than 32 bits can hold, so the
    // length must be worked out and shown in a wider type. The third has 0 where the second has
    // the divisor 1, and the probe must fail rather than divide by it.
    const Case cases[] = {
        {testing::WavFile(44100, 2, 1764000), "100"},
        {testing::WavHeader(0xFFFFFFFF, 1), "42949672950"},  // shown in full
        {testing::WavHeader(1764036, 0), nullptr},
    };
    for (const Case& c : cases) {
        ProgramFolder app;
        app.Open();
        // Set directly in the state once Open has run, so no file chooser takes part in the probe.
        app.state().soundPath = app.Card("song.wav");
        WriteBytes(app.state().soundPath, c.file);
        // Values other than 0 show whether the probe touched the fields: success resets both to 0,
        // failure leaves the 12.
        app.host->Type(kIdIntro, "12");
        app.host->Type(kIdOutro, "34");
        app.host->Click(kIdTempoSlow);
        EXPECT_EQ(ProbeSoundIntoDialog(app.state(), *app.dlg), c.length != nullptr);
        if (c.length) {
            EXPECT_EQ(app.host->GetText(kIdSong), c.length);
            EXPECT_EQ(app.host->GetText(kIdIntro), "0");
            EXPECT_EQ(app.host->GetText(kIdOutro), "0");
        } else {
            // This is the start-up value, still there because a failed probe writes no length.
            EXPECT_EQ(app.host->GetText(kIdSong), "0");
            EXPECT_EQ(app.host->GetText(kIdIntro), "12");
        }
        EXPECT_EQ(app.host->GetCheck(kIdTempoSlow), 1);
        // The probe reports failure through its return value alone; showing a message is left to
        // its caller.
        EXPECT_TRUE(app.host->script().messages.empty());
    }
}

}  // namespace
}  // namespace utaba
