// The card view on the scripted host: from the menu entry to the rows it shows, the kept copies
// of a chosen file and their restore, and the loaded sound.
#include "dialogs/card_view_dlg.h"

#include <gtest/gtest.h>

#include "commands/restore_command.h"
#include "commands/settings_keys.h"
#include "dialogs/song_data.h"
#include "res/card_view_texts.h"
#include "support/program_builders.h"
#include "support/program_folder.h"
#include "support/wav_builder.h"
#include "toolkit/kept_copies.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;
using testing::ProgramFolder;
using testing::ReadBytes;
using testing::ScriptedHost;
using testing::WavFile;
using testing::WriteBytes;
using Bytes = std::vector<uint8_t>;

class CardViewTest : public ::testing::Test {
  protected:
    CardViewTest() { app.Open(); }

    void Load(const std::string& path) {
        app.host->script().files.push_back(path);
        app.host->Click(kIdLoad);
    }
    void Write(const std::string& path) {
        app.host->script().files.push_back(path);
        app.host->Click(kIdWrite);
    }
    // Opens the card view from the menu; `act` is the user in it, who leaves it open: the view
    // is closed with its 閉じる button afterwards.
    void InCardView(const std::function<void(ScriptedHost&, CCardViewDlg&)>& act) {
        app.host->script().dialogs.push_back([&](ScriptedHost& view, CDialog& dialog) {
            act(view, static_cast<CCardViewDlg&>(dialog));
            view.Click(kIdCancel);
        });
        app.host->ChooseSystemMenu(kCardViewCommand);
    }
    // The index of the first row of `list` that begins with `text`, or -1.
    static int RowStarting(ScriptedHost& view, int list, const std::string& text) {
        const auto& items = view.control(list).items;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].rfind(text, 0) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }
    std::string KeptCopies() const { return app.Beside("backups"); }

    ProgramFolder app;
};

TEST_F(CardViewTest, ShowsTheCardOfTheLastWriteAndAnotherChosenFolder) {
    EXPECT_EQ(app.host->systemMenu()[0],
              (std::pair<std::string, int>{"カードの内容...", kCardViewCommand}));
    const std::string wav = app.Card("music/song.wav");
    WriteBytes(wav, WavFile(8000, 1, 16000 * 3));
    Load(wav);
    app.host->Type(kIdIntro, "12");
    Write(app.Card("SONG_DATA.BIN"));

    // A jukebox folder with a record beyond its count, a missing one and a half-written file.
    const std::string other = app.File("other/x");
    const std::string jukebox = other.substr(0, other.size() - 2);
    WriteBytes(jukebox + "/SONG01.BIN", Bytes(16, 0));
    WriteBytes(jukebox + "/SONG03.BIN", Bytes(16, 0));
    WriteBytes(jukebox + "/SONG_NO.BIN", Bytes{0, 2});
    WriteBytes(jukebox + "/~SONG01.BIN.1a-1.utaba-tmp", Bytes(3, 1));

    InCardView([&](ScriptedHost& view, CCardViewDlg& dlg) {
        EXPECT_EQ(dlg.Folder(), app.File("card"));
        EXPECT_EQ(view.GetText(kIdCardSound), "song.wav（3.0秒）");
        EXPECT_EQ(view.control(kIdCardContents).items,
                  (std::vector<std::string>{
                      "SONG_DATA.BIN　前奏 12　歌 30　後奏 0（×0.1秒）　テンポ 30　目の色 橙",
                      "　音声 VELM_SONG.wav　3.0秒",
                  }));
        EXPECT_EQ(view.focus(), kIdCardFolder);
        EXPECT_FALSE(view.IsEnabled(kIdCardRestore));

        view.script().folders.push_back(jukebox);
        view.Click(kIdCardBrowse);
        EXPECT_EQ(view.script().folderRequests.back(), app.File("card"));
        EXPECT_EQ(view.GetText(kIdCardFolder), jukebox);
        const auto& rows = view.control(kIdCardContents).items;
        EXPECT_NE(RowStarting(view, kIdCardContents, "SONG_NO.BIN　曲数 2"), -1);
        EXPECT_NE(RowStarting(view, kIdCardContents, "　注意: SONG02.BIN がありません"), -1);
        EXPECT_NE(RowStarting(view, kIdCardContents, "　注意: SONG03.BIN は曲数より後の曲です"),
                  -1);
        EXPECT_NE(RowStarting(view, kIdCardContents, "　音声 SONG01.wav　ありません"), -1);
        EXPECT_EQ(rows.back(),
                  "注意: 書込み途中のファイル ~SONG01.BIN.1a-1.utaba-tmp が残っています");

        // A folder typed and Enter; one that is not there is said so.
        view.Type(kIdCardFolder, app.File("nowhere"));
        view.PressEnter();
        EXPECT_EQ(
            view.control(kIdCardContents).items,
            (std::vector<std::string>{"フォルダ " + app.File("nowhere") + " が見つかりません"}));
        EXPECT_FALSE(view.ended());
    });
    EXPECT_EQ(app.host->script().dialogsRun, (std::vector<int>{kCardViewDialog}));
    EXPECT_FALSE(app.host->ended());
}

TEST_F(CardViewTest, ARestoreAsksPutsTheCopyBackAndIsItselfKept) {
    const std::string record = app.Card("SONG_DATA.BIN");
    app.host->Type(kIdIntro, "5");
    Write(record);
    const Bytes first = ReadBytes(record);
    app.host->Type(kIdIntro, "7");
    Write(record);
    const Bytes second = ReadBytes(record);
    ASSERT_NE(first, second);
    app.host->script().ClearRecord();

    InCardView([&](ScriptedHost& view, CCardViewDlg& dlg) {
        EXPECT_EQ(view.control(kIdCardCopies).items,
                  (std::vector<std::string>{CardViewText(kCardNoFileChosen)}));
        view.Choose(kIdCardContents, RowStarting(view, kIdCardContents, "SONG_DATA.BIN"));
        EXPECT_EQ(dlg.ChosenFile(), record);
        const std::vector<KeptCopy> copies = KeptCopiesOf(KeptCopies(), record);
        ASSERT_EQ(copies.size(), 1u);  // the first Write replaced nothing
        EXPECT_EQ(view.control(kIdCardCopies).items,
                  (std::vector<std::string>{copies[0].time + "　16 バイト"}));
        EXPECT_FALSE(view.IsEnabled(kIdCardRestore));
        view.Choose(kIdCardCopies, 0);
        ASSERT_TRUE(view.IsEnabled(kIdCardRestore));

        view.script().answers.push_back(IDNO);  // asked first: No changes nothing
        view.Click(kIdCardRestore);
        EXPECT_EQ(ReadBytes(record), second);
        view.script().answers.push_back(IDYES);
        view.Click(kIdCardRestore);
        EXPECT_EQ(ReadBytes(record), first);
        const MessageRequest& asked = view.script().messages[0];
        EXPECT_EQ(asked.textId, kTextRestoreQuestion);
        EXPECT_EQ(asked.text, "SONG_DATA.BIN を " + copies[0].time +
                                  " に保存されたコピーに戻します。\n今の SONG_DATA.BIN "
                                  "もコピーとして保存されます。\n戻しますか？");
        EXPECT_EQ(asked.buttons, Buttons::YesNo);
        EXPECT_EQ(view.script().MessageIds(),
                  (std::vector<int>{kTextRestoreQuestion, kTextRestoreQuestion, kTextRestoreDone}));
        EXPECT_EQ(view.script().messages.back().text, "SONG_DATA.BIN の復元に成功しました。");
        // The view shows the card again, the file still chosen, with the copy that the
        // restore kept of what it replaced: the restore is undone as any Write is.
        EXPECT_EQ(dlg.ChosenFile(), record);
        EXPECT_EQ(view.focus(), kIdCardContents);  // 元に戻す is disabled again
        const std::vector<KeptCopy> now = KeptCopiesOf(KeptCopies(), record);
        ASSERT_EQ(now.size(), 2u);
        EXPECT_EQ(ReadBytes(now[0].path), second);
        EXPECT_EQ(view.control(kIdCardCopies).items.size(), 2u);
        EXPECT_EQ(view.control(kIdCardContents)
                      .items[static_cast<size_t>(view.GetCurSel(kIdCardContents))]
                      .rfind("SONG_DATA.BIN　前奏 5", 0),
                  0u);
    });
}

TEST_F(CardViewTest, ACopyGoneBeforeTheRestoreIsReportedAndNothingChanges) {
    const std::string record = app.Card("SONG_DATA.BIN");
    Write(record);
    app.host->Type(kIdIntro, "9");
    Write(record);
    const Bytes written = ReadBytes(record);
    app.host->script().ClearRecord();
    InCardView([&](ScriptedHost& view, CCardViewDlg&) {
        view.Choose(kIdCardContents, 0);
        view.Choose(kIdCardCopies, 0);
        for (const KeptCopy& copy : KeptCopiesOf(KeptCopies(), record))
            std::filesystem::remove(copy.path);
        view.script().answers.push_back(IDYES);
        view.Click(kIdCardRestore);
        EXPECT_EQ(view.script().MessageIds(),
                  (std::vector<int>{kTextRestoreQuestion, kMsgFileErrorBase + 2}));
        EXPECT_EQ(ReadBytes(record), written);
        EXPECT_EQ(view.control(kIdCardCopies).items,
                  (std::vector<std::string>{"SONG_DATA.BIN の保存されたコピーはありません"}));
    });
}

TEST_F(CardViewTest, EachWordWithDispatchCodeIsARowOfStartupBin) {
    using namespace testing;
    WriteBytes(app.Card("STARTUP.BIN"),
               StandardMainImage(30).MeasuredProgram(kStdProgramAt, 50).bytes());
    WriteText(app.Beside("Ninshiki.csv"), Utf8ToCp932("h\r\n32,歌って,,,30,,\r\n"));
    WriteSetting(kKeyDataPath, app.Card("SONG_DATA.BIN"), app.iniPath());
    app.Restart();
    InCardView([&](ScriptedHost& view, CCardViewDlg&) {
        const auto& rows = view.control(kIdCardContents).items;
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], "STARTUP.BIN　167936 バイト　プログラムのある認識番号 1 個");
        EXPECT_EQ(rows[1].rfind("　番号 30「歌って」　呼出し 0x", 0), 0u) << rows[1];
        EXPECT_NE(rows[1].find("（領域 50 バイト、計測）"), std::string::npos) << rows[1];
        // Its kept copies are those of STARTUP.BIN.
        view.Choose(kIdCardContents, 1);
        EXPECT_EQ(view.control(kIdCardCopies).items,
                  (std::vector<std::string>{"STARTUP.BIN の保存されたコピーはありません"}));
    });
}

TEST_F(CardViewTest, TheLoadedSoundIsToldByLoadAndInTheView) {
    const std::string none = "読込み中の音声: 音声ファイルは読み込まれていません";
    EXPECT_EQ(app.host->control(kIdLoad).description, none);
    InCardView([&](ScriptedHost& view, CCardViewDlg& dlg) {
        EXPECT_EQ(view.GetText(kIdCardSound), "音声ファイルは読み込まれていません");
        EXPECT_EQ(dlg.Folder(), "");  // nothing written or loaded yet
        EXPECT_EQ(view.control(kIdCardContents).items,
                  (std::vector<std::string>{"フォルダを選んでください"}));
    });
    const std::string wav = app.Card("a.wav");
    WriteBytes(wav, WavFile(8000, 1, 16000 * 2 + 1600));
    Load(wav);
    EXPECT_EQ(app.host->control(kIdLoad).description, "読込み中の音声: a.wav（2.1秒）");
    // A sound that Load could not read is loaded all the same (the next Write copies it), but
    // has no length to tell.
    const std::string bad = app.Card("b.wav");
    WriteBytes(bad, Bytes(10, 0));
    Load(bad);
    EXPECT_EQ(app.host->control(kIdLoad).description,
              "読込み中の音声: b.wav（長さがわかりません）");
    // The controls of the main dialog are as Load leaves them.
    EXPECT_EQ(app.host->GetText(kIdSong), "21");
}

}  // namespace
}  // namespace utaba
