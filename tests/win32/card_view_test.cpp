// The card view in the real Win32 windows: from the system menu's entry to a kept copy put
// back, with Tab through its controls and what the host tells screen readers; and the loaded
// sound told on 読込み.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/restore_command.h"
#include "commands/settings_keys.h"
#include "dialogs/utaba_dlg.h"
#include "platform/win32/accessibility.h"
#include "platform/win32/win32_dialog_host.h"
#include "res/card_view_texts.h"
#include "res/messages.h"
#include "res/templates.h"
#include "support/copy_gate.h"
#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/file_seam.h"
#include "toolkit/kept_copies.h"
#include "toolkit/text.h"
#include "win32_driver.h"

#include <commctrl.h>

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::ReadBytes;
using testing::WriteBytes;
using win32::Narrow;
using namespace win32::testing;
using P = win32::AccessibleProperty;

// The texts that the hosts tell the accessibility service, by window and kind, the last one.
std::mutex g_mutex;
// Shared by the tests of this file and filled from whichever thread runs the host, while the
// watcher's steps read it on their own thread, so each access takes g_mutex. Entries are appended
// and not removed, so their order is the order of telling.
std::vector<std::tuple<HWND, P, std::string>> g_told;
// The observer handed to ObserveAccessibleNames. The unnamed last argument is the service's
// answer, which these tests don't look at. The text is narrowed so that it compares with the plain
// string literals below.
void Record(HWND item, P what, const std::wstring& text, long) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_told.emplace_back(item, what, Narrow(text));
}
// Scans the whole log and keeps the latest match, since a description is told again when it
// changes. Nothing told gives nullopt, which differs from an empty text that was told.
std::optional<std::string> LastTold(HWND item, P what) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    std::optional<std::string> last;
    for (const auto& [i, w, t] : g_told) {
        if (i == item && w == what)
            last = t;
    }
    return last;
}

// Reads a list box row by row with its own messages. A missing control gives a count of 0, and
// LB_ERR is negative, so either way the loop does not run and the result is empty.
std::vector<std::string> Rows(HWND dialog, int id) {
    HWND list = ::GetDlgItem(dialog, id);
    std::vector<std::string> rows;
    const auto n = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes, so the buffer needs one
        // character more. The resize below then cuts the row back to the characters copied.
        std::wstring row(static_cast<size_t>(::SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, 0);
        row.resize(static_cast<size_t>(
            ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row.data()))));
        rows.push_back(Narrow(row));
    }
    return rows;
}

// The steps run outside the thread that owns the windows, where a plain GetFocus would see only
// the caller's own queue. So the focus is read from the GUI state of the window's thread.
HWND Focused(HWND window) {
    return GuiOf(window).hwndFocus;
}

// The test's thread sits in Run's modal loop while the watcher takes the steps below in order.
// Dialogs are opened with posted messages, because a sent one could keep the step waiting inside a
// handler that has opened a window.
TEST_F(Win32Window, TheCardViewPutsAKeptCopyBackFromTheSystemMenu) {
    const std::string record = dir.File("カード\\SONG_DATA.BIN");
    const std::string card = FolderOf(record);
    const std::string backups = dir.File("app\\backups");
    // The two records differ only in byte 2, the sung part in tenths of a second: 5 here and 7 in
    // the second. That one number tells everywhere below which version is on the card.
    const Bytes first{0, 0, 5, 0, 0, 0, 30, 0, 255, 0, 0, 0, 0, 0, 0, 0};
    const Bytes second{0, 0, 7, 0, 0, 0, 30, 0, 255, 0, 0, 0, 0, 0, 0, 0};
    WriteBytes(record, first);
    // The copy must be kept while the file still holds the first record. After the next write the
    // card has the second record and only the backups have the first.
    ASSERT_TRUE(KeepCopy(record, backups));  // as the Write that replaced it kept it
    WriteBytes(record, second);
    const std::string copyTime = KeptCopiesOf(backups, record).at(0).time;
    // This stored path is what makes the view open on the card's folder without anyone choosing
    // it, so it has to be in the settings before the dialog runs.
    WriteSetting(kKeyDataPath, record, ini);
    // Installed before the dialog is built, since its names and descriptions are told as it
    // starts.
    win32::ObserveAccessibleNames(Record);

    CUtabaDlg dlg;
    HWND main = nullptr;
    HWND view = nullptr;
    Watcher watcher({
        {kMainCaption,
         [&](HWND w) {
             main = w;
             // The entry sits before the about entry in the system menu.
             HMENU menu = ::GetSystemMenu(w, FALSE);
             // The about entry is the last one and the card view's entry stands two places before
             // it, with one other item between. In a menu of 10 items they would be at positions 9
             // and 7.
             const int last = ::GetMenuItemCount(menu) - 1;
             EXPECT_EQ(::GetMenuItemID(menu, last - 2), UINT(kCardViewCommand));
             wchar_t text[64] = {};
             ::GetMenuStringW(menu, last - 2, text, 64, MF_BYPOSITION);
             EXPECT_EQ(Narrow(text), "カードの内容...");
             EXPECT_EQ(LastTold(::GetDlgItem(w, kIdLoad), P::Description),
                       "読込み中の音声: 音声ファイルは読み込まれていません");
             ::PostMessageW(w, WM_SYSCOMMAND, kCardViewCommand, 0);
         }},
        {"カードの内容",
         [&](HWND v) {
             view = v;
             EXPECT_EQ(::GetWindow(v, GW_OWNER), main);
             EXPECT_EQ(ItemText(v, kIdCardFolder), card);
             EXPECT_EQ(ItemText(v, kIdCardSound), "音声ファイルは読み込まれていません");
             EXPECT_EQ(ClassOf(::GetDlgItem(v, kIdCardContents)), "ListBox");
             // The values come from the second record: 7 from byte 2, 30 from byte 6, and red from
             // the 255 in byte 8. No sound was put into the card folder, so its row says that it
             // is missing.
             EXPECT_EQ(Rows(v, kIdCardContents),
                       (std::vector<std::string>{
                           "SONG_DATA.BIN　前奏 0　歌 7　後奏 0（×0.1秒）　テンポ 30　目の色 赤",
                           "　音声 VELM_SONG.wav　ありません"}));
             for (const auto& [id, name] :
                  {std::pair{kIdCardFolder, "フォルダ"}, std::pair{kIdCardSound, "読込み中の音声"},
                   std::pair{kIdCardContents, "カードの内容"},
                   std::pair{kIdCardCopies, "選んだファイルの保存されたコピー"}})
                 EXPECT_EQ(LastTold(::GetDlgItem(v, id), P::Name), name) << id;
             // Tab from the folder: 参照..., the sound, the rows; Down chooses the record.
             EXPECT_EQ(Focused(v), ::GetDlgItem(v, kIdCardFolder));
             // The focus is read anew before each key. The dialog handles the keys on its own
             // thread, so the result is waited for below instead of being checked at once.
             for (int i = 0; i < 3; ++i)
                 PressKey(Focused(v), VK_TAB);
             ASSERT_TRUE(WaitUntil([v] { return Focused(v) == ::GetDlgItem(v, kIdCardContents); }));
             PressKey(Focused(v), VK_DOWN);
             // One row is not enough to go on with: it must also hold a size in bytes, which shows
             // that it is a copy's row and not some other line of text.
             ASSERT_TRUE(WaitUntil([v] {
                 return Rows(v, kIdCardCopies).size() == 1 &&
                        Rows(v, kIdCardCopies)[0].find("バイト") != std::string::npos;
             }));
             EXPECT_EQ(Rows(v, kIdCardCopies)[0], copyTime + "　16 バイト");
             // With a record chosen but no copy yet, there is nothing to put back. The button
             // becomes available only after the Down key below has chosen a copy.
             EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(v, kIdCardRestore)));
             PressKey(Focused(v), VK_TAB);
             ASSERT_TRUE(WaitUntil([v] { return Focused(v) == ::GetDlgItem(v, kIdCardCopies); }));
             PressKey(Focused(v), VK_DOWN);
             ASSERT_TRUE(WaitUntil(
                 [v] { return ::IsWindowEnabled(::GetDlgItem(v, kIdCardRestore)) != 0; }));
             PressKey(Focused(v), VK_TAB);
             ASSERT_TRUE(WaitUntil([v] { return Focused(v) == ::GetDlgItem(v, kIdCardRestore); }));
             PressKey(Focused(v), VK_RETURN);
         }},
        {"Utaba",
         [&](HWND box) {
             // The question must name both the file and the time of the chosen copy. The time is
             // the one read from the backups before the dialog started.
             AnswerMessage(box, kTextRestoreQuestion, IDYES,
                           FormatText(LoadText(kTextRestoreQuestion), "SONG_DATA.BIN", copyTime));
         }},
        {"Utaba",
         [&](HWND box) {
             AnswerMessage(box, kTextRestoreDone, IDOK, "SONG_DATA.BIN の復元に成功しました。");
         }},
        {"カードの内容",
         [&](HWND v) {
             // This is the same view as before, after both boxes are answered. The second copy is
             // the record that the restore replaced.
             EXPECT_TRUE(WaitUntil([v] { return Rows(v, kIdCardCopies).size() == 2; }));
             // A search with rfind from position 0 matches only at the start, so this checks the
             // row's beginning. The sung part is 5 again, from the first record.
             EXPECT_EQ(Rows(v, kIdCardContents).at(0).rfind("SONG_DATA.BIN　前奏 0　歌 5", 0), 0u);
             EXPECT_EQ(Focused(v), ::GetDlgItem(v, kIdCardContents));
             PressKey(Focused(v), VK_ESCAPE);
             // The view must be gone before the main dialog is told to close. Otherwise its
             // disappearance would not show that Escape closed it.
             EXPECT_TRUE(WaitUntil([v] { return !::IsWindow(v); }));
             ::PostMessageW(main, WM_CLOSE, 0, 0);
         }},
    });
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
    win32::ObserveAccessibleNames(nullptr);
    EXPECT_EQ(ReadBytes(record), first);
    // The restore kept what it replaced, as utaba-card restore lists it.
    const KeptCopyList list = ListKeptCopies(backups, record);
    // Stops the test here if the count is wrong, because the next line indexes the list. Entry 0
    // is the newest copy and holds the second record.
    ASSERT_EQ(list.copies.size(), 2u);
    EXPECT_EQ(ReadBytes(list.copies[0].path), second);
}

TEST_F(Win32Window, TheLoadedSoundIsToldOnLoadAndInTheCardView) {
    const std::string wav = dir.File("音楽\\歌.wav");
    WriteBytes(wav, testing::WavFile(8000, 1, 48000));  // 3 s
    win32::ObserveAccessibleNames(Record);
    CUtabaDlg dlg;
    HWND main = nullptr;
    Watcher watcher({
        {kMainCaption,
         [&](HWND w) {
             main = w;
             ::PostMessageW(w, WM_COMMAND, kIdLoad, 0);
         }},
        {kOpenCaption, [&](HWND box) { ChooseFile(box, wav); }},
        {kMainCaption,
         [&](HWND w) {
             // The load is finished when the sung part shows the length: 3 s are 30 tenths.
             EXPECT_TRUE(WaitUntil([w] { return ItemText(w, kIdSong) == "30"; }));
             EXPECT_EQ(LastTold(::GetDlgItem(w, kIdLoad), P::Description),
                       "読込み中の音声: 歌.wav（3.0秒）");
             // The sound is told in the button's description and leaves its caption unchanged.
             EXPECT_EQ(ItemText(w, kIdLoad), "読込み");
             // The pointer resting on 読込み makes its tooltip, with the same text.
             HWND load = ::GetDlgItem(w, kIdLoad);
             ::SendMessageW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(load),
                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
             HWND tip = nullptr;
             // Tooltips are top-level windows, and other windows may have theirs, so each try
             // walks through all of that class until it finds one owned by the main dialog.
             EXPECT_TRUE(WaitUntil([&] {
                 tip = ::FindWindowExW(nullptr, nullptr, L"tooltips_class32", nullptr);
                 while (tip && ::GetWindow(tip, GW_OWNER) != w)
                     tip = ::FindWindowExW(nullptr, tip, L"tooltips_class32", nullptr);
                 return tip != nullptr;
             }));
             // The expectation above does not end the step when it fails, so the null case is
             // skipped here and the later steps can still close the dialogs.
             if (tip) {
                 wchar_t text[128] = {};
                 TTTOOLINFOW tool{};
                 tool.cbSize = sizeof tool;
                 tool.hwnd = w;
                 // A tooltip control finds a tool by its window and id together. Here the id is
                 // the button's handle, not its control number.
                 tool.uId = reinterpret_cast<UINT_PTR>(load);
                 tool.lpszText = text;
                 ::SendMessageW(tip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
                 EXPECT_EQ(Narrow(text), "読込み中の音声: 歌.wav（3.0秒）");
             }
             ::PostMessageW(w, WM_SYSCOMMAND, kCardViewCommand, 0);
         }},
        {"カードの内容",
         [&](HWND v) {
             EXPECT_EQ(ItemText(v, kIdCardSound), "歌.wav（3.0秒）");
             // A read-only edit still takes the focus, so Tab can reach the sound's text.
             EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(v, kIdCardSound), GWL_STYLE) & ES_READONLY);
             ::PostMessageW(v, WM_COMMAND, IDCANCEL, 0);
             EXPECT_TRUE(WaitUntil([v] { return !::IsWindow(v); }));
             ::PostMessageW(main, WM_CLOSE, 0, 0);
         }},
    });
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
    win32::ObserveAccessibleNames(nullptr);
}

// The card views that thread `thread` shows.
int CardViewsOf(DWORD thread) {
    // The callback has no captures, so that it converts to the plain function pointer that the
    // system wants, and the counter travels through the LPARAM.
    int views = 0;
    ::EnumThreadWindows(
        thread,
        [](HWND w, LPARAM count) {
            // The caption alone could belong to another kind of window; #32770 is the system's
            // class for dialogs.
            if (::IsWindowVisible(w) && ClassOf(w) == "#32770" && TextOf(w) == "カードの内容")
                ++*reinterpret_cast<int*>(count);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&views));
    return views;
}

// The view stays open beside the main dialog: a Load there is told in it; a Write's save dialog
// and its progress window block it as they block the main dialog, and then the view shows what
// the Write put on the card; the entry again brings the open view to the front, and closing the
// main dialog closes it.
TEST_F(Win32Window, TheOpenCardViewShowsEachWriteOfTheMainDialog) {
    const std::string wav = dir.File("音楽\\歌.wav");
    WriteBytes(wav, testing::WavFile(8000, 1, 48000));  // 3 s
    const std::string record = dir.File("カード\\SONG_DATA.BIN");
    // The copy is held at its flush, so that its progress window comes.
    testing::CopyGate gate("~VELM_SONG.wav.", 1, FileStep::Flush);
    // Declared after the gate it refers to, so it is destroyed first and never outlives the gate.
    ScopedFileFaults held(gate);
    CUtabaDlg dlg;
    HWND main = nullptr;
    HWND view = nullptr;
    Watcher watcher({
        {kMainCaption,
         [&](HWND w) {
             main = w;
             ::PostMessageW(w, WM_SYSCOMMAND, kCardViewCommand, 0);
         }},
        {"カードの内容",
         [&](HWND v) {
             view = v;
             // No data path is stored in this test, so the view has no folder and asks for one.
             EXPECT_EQ(Rows(v, kIdCardContents),
                       (std::vector<std::string>{"フォルダを選んでください"}));
             ::PostMessageW(main, WM_COMMAND, kIdLoad, 0);
         }},
        {kOpenCaption, [&](HWND box) { ChooseFile(box, wav); }},
        {"カードの内容",
         [&](HWND v) {
             EXPECT_TRUE(WaitUntil([v] { return ItemText(v, kIdCardSound) == "歌.wav（3.0秒）"; }));
             ::PostMessageW(main, WM_COMMAND, kIdWrite, 0);
         }},
        {kSaveCaption,
         [&](HWND box) {
             EXPECT_FALSE(::IsWindowEnabled(view));
             ChooseFile(box, record);
         }},
        {"Utaba",
         [&](HWND progress) {
             // Waits until the copy really stands at its flush, so the checks below see the
             // windows in the middle of the work.
             EXPECT_TRUE(WaitUntil([&] { return gate.Held(); }));
             EXPECT_EQ(::GetWindow(progress, GW_OWNER), main);
             EXPECT_FALSE(::IsWindowEnabled(main));
             EXPECT_FALSE(::IsWindowEnabled(view));
             // The copy can't go on until this call, so the checks on the disabled windows must
             // come before it.
             gate.Release();
             EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(progress); }));
         }},
        {"Utaba", [&](HWND box) { AnswerMessage(box, kMsgCopyAndWriteDone, IDOK); }},
        {"カードの内容",
         [&](HWND v) {
             // The rows and the enabled state are awaited together, since the view is blocked
             // during the Write and is filled with its result.
             EXPECT_TRUE(WaitUntil(
                 [v] { return Rows(v, kIdCardContents).size() == 2 && ::IsWindowEnabled(v); }));
             EXPECT_EQ(Rows(v, kIdCardContents),
                       (std::vector<std::string>{
                           "SONG_DATA.BIN　前奏 0　歌 30　後奏 0（×0.1秒）　テンポ 30　目の色 橙",
                           "　音声 VELM_SONG.wav　3.0秒"}));
             EXPECT_EQ(ItemText(v, kIdCardFolder), FolderOf(record));
             // The box's owner, the main dialog, has the keyboard again; the entry brings the
             // view back.
             EXPECT_TRUE(WaitUntil([&] { return GuiOf(v).hwndActive == main; }));
             ::PostMessageW(main, WM_SYSCOMMAND, kCardViewCommand, 0);
             EXPECT_TRUE(WaitUntil([v] { return GuiOf(v).hwndActive == v; }));
             // Shows that the entry brought the open view forward and did not make a second one.
             EXPECT_EQ(CardViewsOf(::GetWindowThreadProcessId(v, nullptr)), 1);
             ::PostMessageW(main, WM_CLOSE, 0, 0);
             // Only the main dialog was told to close, so the view's end here follows from that.
             EXPECT_TRUE(WaitUntil([v] { return !::IsWindow(v); }));
         }},
    });
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
}

}  // namespace
}  // namespace utaba
