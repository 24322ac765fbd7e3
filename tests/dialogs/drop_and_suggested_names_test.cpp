// Two additions of the windows over the main dialog's commands: a file dropped on the window is
// loaded exactly as the file chosen in Load's dialog, and a Write that would open with no name
// offers the record's own.
#include <gtest/gtest.h>

#include "dialogs/utaba_dlg.h"
#include "res/messages.h"
#include "res/templates.h"
#include "support/fixture_bytes.h"
#include "support/program_folder.h"
#include "support/scripted_host.h"
#include "support/wav_builder.h"
#include "toolkit/settings_store.h"

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::ProgramFolder;
using testing::WriteBytes;

// What the user sees and what the program remembers: every control's text and check, what a
// screen reader hears of 読込み (the loaded sound), the messages shown, and the settings file.
struct Seen {
    std::vector<std::string> texts;
    std::vector<int> checks;
    std::string loadDescription;
    int colour = -1;
    std::vector<int> messages;
    std::string settings;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* os) {
    *os << "messages " << ::testing::PrintToString(seen.messages) << ", settings "
        << ::testing::PrintToString(seen.settings);
}

Seen SeenIn(ProgramFolder& app) {
    Seen seen;
    for (const ControlTemplate& c : FindTemplate(kMainDialog).controls) {
        if (c.id < 0)
            continue;  // a static text without a number
        seen.texts.push_back(app.host->GetText(c.id));
        seen.checks.push_back(app.host->GetCheck(c.id));
    }
    seen.loadDescription = app.host->control(kIdLoad).description;
    seen.colour = app.host->GetCurSel(kIdEyeColour);
    seen.messages = app.host->script().MessageIds();
    if (testing::Exists(app.iniPath()))
        seen.settings = testing::ReadText(app.iniPath());
    return seen;
}

TEST(DropToLoad, AFileDroppedIsLoadedAsTheFileChosenInLoadsDialog) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {"song.wav",
         [](const std::string& p) { WriteBytes(p, testing::WavFile(8000, 1, 48000)); },
         {}},
        {"not-a-wave.WAV",
         [](const std::string& p) { WriteBytes(p, Bytes(300, 0x49)); },
         {kMsgSoundReadFailed}},
        {"SONG_DATA.BIN",
         [](const std::string& p) {
             WriteBytes(p, Bytes{5, 0, 7, 0, 9, 0, 30, 0, 1, 0, 2, 0, 3, 0, 0, 0});
         },
         {}},
        {"short.BIN", [](const std::string& p) { WriteBytes(p, Bytes(5, 1)); }, {kMsgReadFailed}},
        {"missing.wav", [](const std::string&) {}, {kMsgSoundReadFailed}},
    };
    // One run of the program, the file chosen in Load's dialog or dropped; the paths it
    // remembers are told relative to its folder. (One fixture at a time: the pretend
    // executable's path is the program's own.)
    const auto run = [](const Case& c, bool drop) {
        ProgramFolder app;
        app.WriteSettings("[PROGRAM]\r\nINTRO=4\r\n");
        app.Open();
        c.make(app.Card(c.name));
        if (drop) {
            app.dlg->DropFiles({app.Card(c.name)});
            EXPECT_TRUE(app.host->script().fileRequests.empty());  // no dialog for a drop
        } else {
            app.host->script().files.push_back(app.Card(c.name));
            app.host->Click(kIdLoad);
        }
        Seen seen = SeenIn(app);
        const std::string folder = app.at.root;
        for (size_t at = seen.settings.find(folder); at != std::string::npos;
             at = seen.settings.find(folder))
            seen.settings.replace(at, folder.size(), "<dir>");
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen a = run(c, false), b = run(c, true);
        EXPECT_EQ(b.messages, c.messages);
        EXPECT_EQ(a.texts, b.texts);
        EXPECT_EQ(a.checks, b.checks);
        EXPECT_EQ(a.loadDescription, b.loadDescription);
        EXPECT_EQ(a.colour, b.colour);
        EXPECT_EQ(a.messages, b.messages);
        EXPECT_EQ(a.settings, b.settings);
    }
}

TEST(DropToLoad, SeveralFilesAtOnceChangeNothing) {
    ProgramFolder app;
    app.Open();
    WriteBytes(app.Card("a.wav"), testing::WavFile(8000, 1, 48000));
    WriteBytes(app.Card("b.wav"), testing::WavFile(8000, 1, 16000));
    const Seen before = SeenIn(app);
    app.dlg->DropFiles({app.Card("a.wav"), app.Card("b.wav")});
    EXPECT_EQ(SeenIn(app), before);
    EXPECT_TRUE(app.dlg->AcceptsDroppedFiles());
}

TEST(SuggestedNames, AnEmptyWriteDialogOffersTheRecordsOwnName) {
    struct Case {
        const char* name;
        const char* settings;           // beside the sound's path
        std::vector<const char*> card;  // files on the card before
        bool jukebox;
        std::string offered;  // relative to the card's folder, "" for the bare name
    };
    const Case cases[] = {
        {"single song, a sound loaded", "", {}, false, "card/SONG_DATA.BIN"},
        {"jukebox, an empty card", "", {}, true, "card/SONG01.BIN"},
        {"jukebox, 01, 02 and 04 there: the first free",
         "",
         {"SONG01.BIN", "song02.bin", "SONG04.BIN"},
         true,
         "card/SONG03.BIN"},
        {"a name already set opens as today",
         "DATA_PATH=/elsewhere/SONG07.BIN\r\n",
         {},
         true,
         "/elsewhere/SONG07.BIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder app;
        app.WriteSettings(std::string("[PROGRAM]\r\n") + c.settings);
        app.Open();
        for (const char* name : c.card)
            WriteBytes(app.Card(name), Bytes(16, 0));
        WriteBytes(app.Card("song.wav"), testing::WavFile(8000, 1, 16000));
        app.host->script().files.push_back(app.Card("song.wav"));
        app.host->Click(kIdLoad);
        if (c.jukebox)
            app.host->Click(kIdJukebox);
        app.host->script().files.push_back(std::nullopt);  // the user cancels the Write
        app.host->Click(kIdWrite);
        ASSERT_EQ(app.host->script().fileRequests.size(), 2u);
        const std::string expected = c.offered[0] == '/' ? c.offered : app.File(c.offered);
        EXPECT_EQ(app.host->script().fileRequests[1].initialPath, expected);
    }
}

TEST(SuggestedNames, WithNothingLoadedTheBareNameIsOffered) {
    for (const bool jukebox : {false, true}) {
        ProgramFolder app;
        app.Open();
        if (jukebox)
            app.host->Click(kIdJukebox);
        app.host->script().files.push_back(std::nullopt);
        app.host->Click(kIdWrite);
        ASSERT_EQ(app.host->script().fileRequests.size(), 1u);
        EXPECT_EQ(app.host->script().fileRequests[0].initialPath,
                  jukebox ? "SONG01.BIN" : "SONG_DATA.BIN");
    }
}

}  // namespace
}  // namespace utaba
