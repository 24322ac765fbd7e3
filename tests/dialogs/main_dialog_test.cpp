/*
 * Drives the main dialog through a scripted host and checks the controls, the working state and
 * the settings file it leaves. A test writes settings or records into its own program folder,
 * calls Open to run the start-up, and then clicks, types or chooses as a user would. Order
 * matters: settings must be on disk before Open reads them, and answers for choosers and nested
 * dialogs must be queued in the script before the action that asks for them. Closing with Cancel
 * or Escape saves the mode and count, while Enter does not, so the checks on the file come after
 * the dialog has ended.
 */
#include <gtest/gtest.h>

#include <map>

#include "dialogs/song_data.h"
#include "dialogs/utaba_dlg.h"
#include "songdata/song_settings.h"
#include "support/program_folder.h"
#include "toolkit/file_seam.h"
#include "toolkit/settings_store.h"

namespace utaba {
namespace {

using namespace res;
using testing::ProgramFolder;
using testing::ReadText;
using testing::ScriptedHost;

// The "(none)" fallback tells a key that was never written from one saved as "0".
std::string Multi(const ProgramFolder& app) {
    return GetProfileString("MODE", "MULTI", "(none)", app.iniPath());
}
std::string Count(const ProgramFolder& app) {
    return GetProfileString("MODE", "COUNT", "(none)", app.iniPath());
}

TEST(MainDialog, FirstRunShowsTheDefaultsAndCloseCreatesTheSettingsFile) {
    ProgramFolder app;
    app.Open();
    ScriptedHost& h = *app.host;
    EXPECT_EQ(app.state().dataPath, "");
    EXPECT_EQ(h.GetText(kIdSongCount), "1");
    EXPECT_FALSE(h.IsEnabled(kIdSongCount));
    EXPECT_EQ(h.GetCheck(kIdJukebox), 0);
    for (int id : {kIdIntro, kIdSong, kIdOutro})
        EXPECT_EQ(h.GetText(id), "0");
    EXPECT_EQ(h.GetText(kIdTempoValue), "50");
    EXPECT_FALSE(h.IsEnabled(kIdTempoValue));
    EXPECT_EQ(
        h.control(kIdEyeColour).items,
        (std::vector<std::string>{"黒", "橙", "赤", "緑", "青", "桃", "水", "黄", "白", "他"}));
    EXPECT_EQ(h.GetCurSel(kIdEyeColour), 1);
    EXPECT_EQ(h.GetCheck(kIdTempoNormal), 1);
    EXPECT_EQ(h.GetCheck(kIdTempoFast) + h.GetCheck(kIdTempoSlow) + h.GetCheck(kIdTempoOther), 0);
    // Entry 1 of the list, counting from 0, is 橙, so the colour held in the state must agree with
    // the selection above.
    EXPECT_EQ(app.state().eyeColour, MakeColour(175, 70, 0));
    EXPECT_TRUE(h.script().colourRequests.empty());  // the program's selection ran no handler
    EXPECT_EQ(h.focus(), kIdCancel);                 // button 1 is hidden
    EXPECT_EQ(h.windowIcon(), kAppIcon);
    EXPECT_TRUE(h.script().messages.empty());

    h.Click(kIdCancel);
    EXPECT_EQ(h.result(), IDCANCEL);
    // The whole file is compared, so this also shows that an empty data path adds no [PROGRAM]
    // section.
    EXPECT_EQ(ReadText(app.iniPath()), "[MODE]\r\nMULTI=0\r\nCOUNT=1\r\n");
    EXPECT_EQ(app.dlg->State(), nullptr);  // the working state is gone with the close
}

TEST(MainDialog, RestoresAndSavesTheJukeboxModeAndCount) {
    struct Case {
        const char* settings;
        bool checked;
        const char* shown;
        const char* typed;  // nullptr: leave the count as it is
        bool toggle;
        const char* savedMulti;
        const char* savedCount;
    };
    // MULTI=2 counts as off, and a missing COUNT becomes 1. In the second row the click turns the
    // mode off, yet the 12 in the now disabled field is still saved. A negative count is kept,
    // "abc" is saved as 0, and the smallest 32-bit integer survives unchanged.
    const Case cases[] = {
        {"[MODE]\r\nMULTI=2\r\n", false, "1", nullptr, false, "0", "1"},
        {"[MODE]\r\nMULTI=1\r\nCOUNT=12\r\n", true, "12", nullptr, true, "0", "12"},
        {"[MODE]\r\nCOUNT=-5\r\n", false, "-5", nullptr, false, "0", "-5"},
        {"[MODE]\r\nMULTI=1\r\n", true, "1", "abc", false, "1", "0"},
        {"[MODE]\r\nMULTI=1\r\n", true, "1", "-2147483648", false, "1", "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // A new folder for each row keeps the settings saved by one row from being read by the
        // next.
        ProgramFolder app;
        app.WriteSettings(c.settings);
        app.Open();
        EXPECT_EQ(app.host->GetCheck(kIdJukebox), c.checked ? 1 : 0);
        EXPECT_EQ(app.state().jukebox, c.checked ? 1 : 0);
        EXPECT_EQ(app.host->IsEnabled(kIdSongCount), c.checked);
        EXPECT_EQ(app.host->GetText(kIdSongCount), c.shown);
        if (c.typed)
            app.host->Type(kIdSongCount, c.typed);
        if (c.toggle)
            app.host->Click(kIdJukebox);
        // Escape ends the dialog by the route that saves; Enter would leave the file as it was
        // written above.
        app.host->PressEscape();
        EXPECT_EQ(Multi(app), c.savedMulti);
        EXPECT_EQ(Count(app), c.savedCount);
    }
}

TEST(MainDialog, EnterEndsWithoutSaving) {
    ProgramFolder app;
    app.WriteSettings("[MODE]\r\nMULTI=1\r\nCOUNT=12\r\n");
    app.Open();
    // The mode starts as 1, so this click turns it off. A save would then write MULTI=0 and fail
    // the comparison of the whole file below.
    app.host->Click(kIdJukebox);
    app.host->Type(kIdIntro, "5");
    app.host->PressEnter();
    EXPECT_EQ(app.host->result(), IDOK);
    EXPECT_EQ(ReadText(app.iniPath()), "[MODE]\r\nMULTI=1\r\nCOUNT=12\r\n");
}

TEST(MainDialog, TempoChoiceAndJukeboxSwitchEnableTheirFields) {
    ProgramFolder app;
    app.Open();
    ScriptedHost& h = *app.host;
    h.Click(kIdTempoOther);
    EXPECT_TRUE(h.IsEnabled(kIdTempoValue));
    h.Type(kIdTempoValue, "33");
    // Leaving the free tempo choice disables its field but must not clear it: the 33 has to be
    // there when the choice comes back.
    h.Click(kIdTempoFast);
    EXPECT_FALSE(h.IsEnabled(kIdTempoValue));
    EXPECT_EQ(h.GetText(kIdTempoValue), "33");
    h.Click(kIdTempoOther);
    EXPECT_TRUE(h.IsEnabled(kIdTempoValue));
    EXPECT_EQ(h.GetText(kIdTempoValue), "33");

    h.Click(kIdJukebox);
    EXPECT_EQ(app.state().jukebox, 1);
    EXPECT_TRUE(h.IsEnabled(kIdSongCount));
    h.Type(kIdSongCount, "7");
    h.Click(kIdJukebox);
    EXPECT_EQ(app.state().jukebox, 0);
    EXPECT_FALSE(h.IsEnabled(kIdSongCount));
    EXPECT_EQ(h.GetText(kIdSongCount), "7");
}

TEST(MainDialog, AboutBoxChangesNothing) {
    ProgramFolder app;
    app.Open();
    ASSERT_EQ(app.host->systemMenu().size(), 1u);
    EXPECT_EQ(app.host->systemMenu()[0].first, "バージョン情報 Utaba(&A)...");
    app.host->Type(kIdIntro, "12");
    // Queued before the menu command, because the about box runs to its end inside
    // ChooseSystemMenu.
    app.host->script().dialogs.push_back(
        [](testing::ScriptedHost& about, CDialog&) { about.PressEnter(); });
    app.host->ChooseSystemMenu(kAboutCommand);
    EXPECT_EQ(app.host->script().dialogsRun, (std::vector<int>{kAboutDialog}));
    // Enter closed the about box alone; the main dialog is still running with its typed text.
    EXPECT_FALSE(app.host->ended());
    EXPECT_EQ(app.host->GetText(kIdIntro), "12");
}

TEST(MainDialog, MissingRecordAppliesTheDefaultsAndKeepsItsPath) {
    ProgramFolder app;
    // Nothing creates this file. A missing record is met silently with the defaults, unlike the
    // read fault in the last test, which shows a message.
    const std::string gone = app.Card("GONE.BIN");
    app.WriteSettings("[PROGRAM]\r\nDATA_PATH=" + gone + "\r\n");
    app.Open();
    EXPECT_EQ(app.state().dataPath, gone);
    EXPECT_EQ(app.host->GetText(kIdTempoValue), "50");
    EXPECT_TRUE(app.host->script().messages.empty());
}

// Every palette entry shows its colour; 他 shows the colour of the record or the chooser once it
// is the entry chosen, and keeps it while another entry is chosen.
TEST(MainDialog, TheEyeColourListShowsASwatchOfEachColour) {
    std::map<int, ColourRef> palette;
    // Stops short of the last entry, 他, which has no fixed colour and so no swatch until it is
    // chosen.
    for (int i = 0; i < kOtherColourEntry; ++i)
        palette[i] = *EyePalette[i].colour;
    // Adds the 他 swatch to a copy, so the bare palette stays usable for each later comparison.
    auto with = [&](ColourRef other) {
        auto all = palette;
        all[kOtherColourEntry] = other;
        return all;
    };

    ProgramFolder app;
    app.Open();
    EXPECT_EQ(app.host->control(kIdEyeColour).swatches, palette) << "他 has no colour yet";
    app.host->script().colours.push_back(std::nullopt);
    app.host->Choose(kIdEyeColour, kOtherColourEntry);  // cancelled: the colour stays 橙
    EXPECT_EQ(app.host->control(kIdEyeColour).swatches, with(MakeColour(175, 70, 0)));
    app.host->script().colours.push_back(MakeColour(1, 2, 3));
    app.host->Choose(kIdEyeColour, kOtherColourEntry);
    EXPECT_EQ(app.host->control(kIdEyeColour).swatches, with(MakeColour(1, 2, 3)));
    // Entry 2 becomes the chosen colour, but the 他 swatch must stay at (1, 2, 3) instead of
    // following it.
    app.host->Choose(kIdEyeColour, 2);
    EXPECT_EQ(app.host->control(kIdEyeColour).swatches, with(MakeColour(1, 2, 3)));

    // A record of a colour outside the palette, at start-up and loaded.
    const std::string record = app.Card("SONG_DATA.BIN");
    // Four 16-bit little-endian fields come first, the last of them the tempo, 30. The colour
    // follows at bytes 8, 10 and 12: 10, 20, 30.
    testing::WriteBytes(record, {0, 0, 0, 0, 0, 0, 30, 0, 10, 0, 20, 0, 30, 0, 0, 0});
    // The record lies in the first folder's card, so the first program must stay alive while this
    // one reads it.
    ProgramFolder restarted;
    restarted.WriteSettings("[PROGRAM]\r\nDATA_PATH=" + record + "\r\n");
    restarted.Open();
    EXPECT_EQ(restarted.host->control(kIdEyeColour).swatches, with(MakeColour(10, 20, 30)));
    app.host->script().files.push_back(record);
    app.host->Click(kIdLoad);
    EXPECT_EQ(app.host->control(kIdEyeColour).swatches, with(MakeColour(10, 20, 30)));
}

TEST(MainDialog, FindsItsSettingsInAFolderNamedWithOmote) {
    // In Shift-JIS the second byte of both 表 and ソ is 0x5C, the backslash. A search for the last
    // separator byte by byte would cut the folder name in two.
    ProgramFolder app("表示/ソフト");
    app.WriteSettings("[MODE]\r\nCOUNT=33\r\n");
    app.Open();
    EXPECT_EQ(app.state().iniPath, app.iniPath());
    EXPECT_EQ(app.host->GetText(kIdSongCount), "33");
}

#ifndef _WIN32
// A folder name with a byte that is not UTF-8: the byte is a character of its own, so the
// settings file is the one beside the executable, not one in the folder above.
TEST(MainDialog, FindsItsSettingsInAFolderWithAnInvalidByte) {
    // 0xE9 opens a three-byte sequence in UTF-8, so a decoder that trusted it would swallow the
    // slash after the folder name.
    ProgramFolder app("caf\xE9");
    app.WriteSettings("[MODE]\r\nCOUNT=34\r\n");
    // A decoy with another count: showing 2 instead of 34 would mean that the wrong folder was
    // searched.
    testing::WriteText(app.File("Utaba.ini"), "[MODE]\r\nCOUNT=2\r\n");
    app.Open();
    EXPECT_EQ(app.state().iniPath, app.iniPath());
    EXPECT_EQ(app.host->GetText(kIdSongCount), "34");
}
#endif

TEST(MainDialog, AFileErrorEndsTheCommandWithItsMessageAndTheDialogStaysUsable) {
    ProgramFolder app;
    const std::string record = app.Card("SONG_DATA.BIN");
    app.WriteSettings("[PROGRAM]\r\nDATA_PATH=" + record + "\r\n");
    // The record has its full 16 bytes, so the injected fault is the sole reason for the read to
    // fail.
    testing::WriteBytes(record, std::vector<uint8_t>(16, 0));
    {
        FileFault fault(FileStep::Read, FileErrorKind::HardIO, 1, "SONG_DATA.BIN");
        // The fault lasts until the closing brace, so it covers start-up and nothing after it.
        ScopedFileFaults scope(fault);
        app.Open();
    }
    ASSERT_EQ(app.host->script().messages.size(), 1u);
    EXPECT_EQ(app.host->script().messages[0].textId, 61866);
    EXPECT_EQ(app.host->script().messages[0].text,
              record + " へのアクセス中にハードウェア I/O エラーが報告されました。");
    EXPECT_FALSE(app.host->ended());
    app.host->Click(kIdJukebox);
    EXPECT_TRUE(app.host->IsEnabled(kIdSongCount));
}

}  // namespace
}  // namespace utaba
