// Two additions over the main dialog in the real Win32 window: a file dropped on it is loaded as
// Load's dialog loads it, and a Write that would open with no name offers the record's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/utaba_dlg.h"
#include "platform/win32/win32_dialog_host.h"
#include "res/messages.h"
#include "res/templates.h"
#include "support/fixture_bytes.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/settings_store.h"
#include "win32_driver.h"

// After the toolkit's Windows header.
#include <shlobj.h>  // DROPFILES

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::ReadBytes;
using testing::WriteBytes;
using win32::Widen;
using namespace win32::testing;

// Drops `paths` on `window` as the shell does: a DROPFILES block of wide names, posted.
void DropOn(HWND window, const std::vector<std::string>& paths) {
    std::wstring names;
    for (const std::string& path : paths)
        names += Widen(path) + L'\0';
    names += L'\0';
    HGLOBAL block = ::GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(drop + 1));
    ::GlobalUnlock(block);
    ::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

TEST_F(Win32Window, ADroppedSoundIsWrittenUnderTheOfferedJukeboxName) {
    const std::string wav = dir.File("カード\\song.wav");
    WriteBytes(wav, testing::WavFile(8000, 1, 48000));  // 3 s
    WriteBytes(dir.File("カード\\SONG01.BIN"), Bytes(16, 0));
    WriteBytes(dir.File("カード\\SONG02.BIN"), Bytes(16, 0));
    WriteBytes(dir.File("カード\\other.wav"), testing::WavFile(8000, 1, 16000));
    const std::string card = dir.File("カード");

    CUtabaDlg dlg;
    HWND main = nullptr;
    std::string offered;
    Watcher watcher({
        {kMainCaption,
         [&](HWND w) {
             main = w;
             EXPECT_TRUE(::GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
             // Two files at once change nothing; then one is loaded.
             DropOn(w, {wav, card + "\\other.wav"});
             DropOn(w, {wav});
             EXPECT_TRUE(WaitUntil([w] { return ItemText(w, kIdSong) == "30"; }));
             EXPECT_EQ(ItemText(w, kIdIntro), "0");
             ::SendMessageW(::GetDlgItem(w, kIdJukebox), BM_CLICK, 0, 0);
             ::SetDlgItemTextW(w, kIdSongCount, L"3");
             ::PostMessageW(w, WM_COMMAND, kIdWrite, 0);
         }},
        {kSaveCaption,
         [&](HWND box) {
             offered = TextOf(::GetDlgItem(box, 0x47C));
             Answer(box, IDOK);  // as offered
         }},
        {"Utaba",
         [&](HWND box) {
             AnswerMessage(box, kMsgCopyAndWriteDone, IDOK);
             ::PostMessageW(main, WM_CLOSE, 0, 0);
         }},
    });
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
    EXPECT_EQ(offered, "SONG03.BIN");
    EXPECT_EQ(GetProfileString("PROGRAM", "SOUND_PATH", "", ini), wav);
    EXPECT_EQ(ReadBytes(card + "\\SONG03.BIN").at(2), 30);
    EXPECT_EQ(ReadBytes(card + "\\SONG03.wav"), ReadBytes(wav));
    EXPECT_EQ(ReadBytes(card + "\\SONG_NO.BIN"), (Bytes{0, 3}));
}

}  // namespace
}  // namespace utaba
