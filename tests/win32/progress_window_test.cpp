// The progress window of a slow sound copy in the real Win32 window: the user writes a song
// with a large sound, sees how far the copy is, and stops it with キャンセル, Escape or the
// close box; the card is then as it was, byte for byte.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/utaba_dlg.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/win32_dialog_host.h"
#include "res/messages.h"
#include "res/templates.h"
#include "support/copy_gate.h"
#include "support/fixture_bytes.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/file_seam.h"
#include "win32_driver.h"

// After the toolkit's Windows header.
#include <commctrl.h>

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::WriteBytes;
using namespace win32::testing;

HWND Child(HWND dialog, int id) {
    return ::GetDlgItem(dialog, id);
}

// Waits until `progress` shows `percent` as its text ("50 %"), checks that its bar stands at the
// same place, and returns the text it showed.
std::string ShownPercent(HWND progress, int percent) {
    const std::string want = std::to_string(percent) + " %";
    EXPECT_TRUE(
        WaitUntil([&] { return TextOf(Child(progress, win32::kProgressPercent)) == want; }));
    const std::string shown = TextOf(Child(progress, win32::kProgressPercent));
    EXPECT_EQ(::SendDlgItemMessageW(progress, win32::kProgressBar, PBM_GETPOS, 0, 0), percent);
    return shown;
}

// The copy is held at a piece in its middle (10, 50 and 90 % of a sound of 10 MB, in pieces of
// 1 MB), where the user sees how far it is and stops it.
TEST_F(Win32Window, ACopyStoppedWithCancelEscapeOrTheCloseBoxLeavesTheCardAsItWas) {
    const std::string wav = dir.File("音楽\\big.wav");
    WriteBytes(wav, testing::WavFile(44100, 2, (10u << 20) - 44));
    const std::string record = dir.File("カード\\SONG_DATA.BIN");
    WriteBytes(record, Bytes(16, 0x11));
    WriteBytes(dir.File("カード\\VELM_SONG.wav"), testing::WavFile(8000, 1, 16000));
    const std::string card = dir.File("カード");
    const auto before = testing::FilesIn(card);

    enum class Stop { Button, Escape, CloseBox };
    struct Case {
        int percent;
        Stop stop;
    };
    const Case cases[] = {{10, Stop::Button}, {50, Stop::Escape}, {90, Stop::CloseBox}};
    std::unique_ptr<testing::CopyGate> gate;
    std::unique_ptr<ScopedFileFaults> scope;
    auto hold = [&](int percent) {
        scope.reset();
        gate = std::make_unique<testing::CopyGate>("~VELM_SONG.wav.", percent / 10 + 1);
        scope = std::make_unique<ScopedFileFaults>(*gate);
    };
    hold(cases[0].percent);

    CUtabaDlg dlg;
    HWND main = nullptr;
    std::vector<std::string> said;
    std::vector<std::pair<std::string, Watcher::Step>> steps{
        {kMainCaption,
         [&](HWND w) {
             main = w;
             ::PostMessageW(w, WM_COMMAND, kIdLoad, 0);
         }},
        {kOpenCaption, [&](HWND box) { ChooseFile(box, wav); }},
    };
    std::vector<std::string> shown;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Stop stop = cases[k].stop;
        const int percent = cases[k].percent;
        steps.push_back(
            {kMainCaption, [&](HWND w) { ::PostMessageW(w, WM_COMMAND, kIdWrite, 0); }});
        steps.push_back({kSaveCaption, [&](HWND box) { ChooseFile(box, record); }});
        steps.push_back({"Utaba", [&, stop, percent](HWND progress) {
                             EXPECT_TRUE(WaitUntil([&] { return gate->Held(); }));
                             shown.push_back(ShownPercent(progress, percent));
                             EXPECT_EQ(TextOf(Child(progress, win32::kProgressText)),
                                       "big.wav をコピーしています…");
                             EXPECT_EQ(TextOf(Child(progress, kIdCancel)), "キャンセル");
                             EXPECT_TRUE(::GetWindowLongW(progress, GWL_STYLE) & WS_SYSMENU);
                             EXPECT_FALSE(::IsWindowEnabled(main));
                             switch (stop) {
                                 case Stop::Button:
                                     ::PostMessageW(Child(progress, kIdCancel), BM_CLICK, 0, 0);
                                     break;
                                 case Stop::Escape:
                                     PressKey(Child(progress, kIdCancel), VK_ESCAPE);
                                     break;
                                 case Stop::CloseBox:
                                     ::PostMessageW(progress, WM_SYSCOMMAND, SC_CLOSE, 0);
                                     break;
                             }
                             // The window stays until the copy has stopped.
                             EXPECT_TRUE(WaitUntil(
                                 [&] { return !::IsWindowEnabled(Child(progress, kIdCancel)); }));
                             EXPECT_TRUE(::IsWindow(progress));
                             gate->Release();
                             EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(progress); }));
                         }});
        steps.push_back({"Utaba", [&, k](HWND box) {
                             said.push_back(MessageTextOf(box));
                             EXPECT_EQ(testing::FilesIn(card), before);
                             if (k + 1 < std::size(cases))
                                 hold(cases[k + 1].percent);
                             else
                                 scope.reset();
                             Answer(box, IDOK);
                             if (k + 1 == std::size(cases))
                                 ::PostMessageW(main, WM_CLOSE, 0, 0);
                         }});
    }
    {
        Watcher watcher(std::move(steps));
        EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
    }
    EXPECT_EQ(said, std::vector<std::string>(3, LoadText(kTextCopyCancelled)));
    EXPECT_EQ(shown, (std::vector<std::string>{"10 %", "50 %", "90 %"}));
    EXPECT_EQ(testing::FilesIn(card), before);
}

// A dialog whose Write runs `onWrite` on its host.
class WorkDialog : public CDialog {
  public:
    WorkDialog() : CDialog(kMainDialog) {}
    std::function<void(DialogHost&)> onWrite;

  protected:
    void OnCommand(int id) override {
        if (id == kIdWrite)
            onWrite(Host());
    }
};

// The percentage that the work tells, at 10, 50 and 90 %, in the bar and beside it; the stop
// reaches the work as its progress's answer.
TEST_F(Win32Window, TheProgressWindowShowsThePercentageAndItsStopReachesTheWork) {
    const int percents[] = {10, 50, 90};
    std::atomic<int> seenUpTo{0};  // the last percentage that the user has seen
    bool stopped = false;
    WorkDialog dlg;
    dlg.onWrite = [&](DialogHost& host) {
        host.RunWithProgress("歌.wav", [&](const StepProgress& progress) {
            for (int percent : percents) {
                // Held at each percentage until the user has seen it; at 90 % until stopped
                // (at most 10 s each).
                for (int i = 0; i < 1000; ++i) {
                    if (!progress(static_cast<uint64_t>(percent) * 1000, 100000)) {
                        stopped = true;
                        return;
                    }
                    if (percent < 90 && seenUpTo >= percent)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        });
        host.EndDialog(IDOK);
    };
    std::vector<std::string> seen;
    Watcher watcher({
        {kMainCaption, [&](HWND w) { ::PostMessageW(w, WM_COMMAND, kIdWrite, 0); }},
        {"Utaba",
         [&](HWND progress) {
             for (int percent : percents) {
                 seen.push_back(ShownPercent(progress, percent));
                 seenUpTo = percent;
             }
             PressKey(Child(progress, kIdCancel), VK_ESCAPE);
             EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(progress); }));
         }},
    });
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDOK);
    EXPECT_EQ(seen, (std::vector<std::string>{"10 %", "50 %", "90 %"}));
    EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace utaba
