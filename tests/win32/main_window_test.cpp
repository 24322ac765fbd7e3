// The Win32 front end on real windows: a watcher thread waits for a window of the modal loop
// that the test starts, inspects it and answers it as the user would. Every watcher has a
// time-out after which it closes the windows, so a failed check never hangs the suite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/settings_keys.h"
#include "app/utaba_dlg.h"
#include "platform/win32/host.h"
#include "res/messages.h"
#include "res/templates.h"
#include "support/temp_dir.h"
#include "toolkit/app_paths.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;
using testing::TempDir;
using win32::Narrow;
using win32::Widen;

std::string ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    return Narrow(name);
}

std::string TextOf(HWND hwnd) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(hwnd, text, 1024);
    return Narrow(text);
}

// A dialog window (#32770) of thread `thread` whose caption is `caption`.
HWND FindDialog(DWORD thread, const std::string& caption) {
    struct Search {
        std::wstring caption;
        HWND found = nullptr;
    } search{Widen(caption)};
    ::EnumThreadWindows(
        thread,
        [](HWND hwnd, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            wchar_t text[256] = {};
            ::GetWindowTextW(hwnd, text, 256);
            if (ClassOf(hwnd) == "#32770" && s->caption == text && ::IsWindowVisible(hwnd)) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs `act` on a watcher thread with each window of `captions` in turn, once it is shown
// by the test's thread. A window that does not come within the time-out fails the test, and
// then every dialog of the test's thread is closed so that the modal loops end.
class Watcher {
  public:
    using Step = std::function<void(HWND)>;
    Watcher(std::vector<std::pair<std::string, Step>> steps)
        : thread_(::GetCurrentThreadId()), steps_(std::move(steps)) {
        worker_ = std::thread([this] { Run(); });
    }
    ~Watcher() { worker_.join(); }

  private:
    void Run() {
        for (auto& [caption, act] : steps_) {
            HWND found = nullptr;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!found && std::chrono::steady_clock::now() < deadline) {
                found = FindDialog(thread_, caption);
                if (!found)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!found) {
                ADD_FAILURE() << "no window \"" << caption << "\" appeared";
                CloseAll();
                return;
            }
            act(found);
        }
    }
    void CloseAll() {
        for (int round = 0; round < 10; ++round) {
            ::EnumThreadWindows(
                thread_,
                [](HWND hwnd, LPARAM) -> BOOL {
                    if (ClassOf(hwnd) == "#32770")
                        ::PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
                    return TRUE;
                },
                0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    DWORD thread_;
    std::vector<std::pair<std::string, Step>> steps_;
    std::thread worker_;
};

void PressKey(HWND target, UINT key) {
    ::PostMessageW(target, WM_KEYDOWN, key, 0);
    ::PostMessageW(target, WM_KEYUP, key, 0xC0000000);
}

const std::string kMainCaption = "ベルム歌唱データ作成プログラム";

// A pretend Utaba.exe in a temporary folder, so the settings file goes there.
class Win32Window : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::GetACP(), 932u);
        exe = dir.File("app\\Utaba.exe");
        OverrideExecutablePath(exe);
        ini = FolderOf(exe) + "\\" + kSettingsFileName;
    }
    void TearDown() override { OverrideExecutablePath(""); }
    TempDir dir;
    std::string exe;
    std::string ini;
};

TEST_F(Win32Window, MainDialogIsBuiltFromItsTemplateAndEscapeSavesTheMode) {
    CUtabaDlg dlg;
    Watcher watcher(
        {{kMainCaption, [](HWND w) {
              const DialogTemplate& t = FindTemplate(kMainDialog);
              for (const ControlTemplate& c : t.controls) {
                  if (c.id == kNoId)
                      continue;
                  HWND item = ::GetDlgItem(w, c.id);
                  ASSERT_TRUE(item) << c.id;
                  const LONG style = ::GetWindowLongW(item, GWL_STYLE);
                  EXPECT_EQ(::IsWindowVisible(item) != 0, !(c.style & kHidden)) << c.id;
                  // A checked radio button takes the tab stop of its group.
                  if (c.kind != ControlKind::RadioButton) {
                      EXPECT_EQ((style & WS_TABSTOP) != 0, (c.style & kTabStop) != 0) << c.id;
                  }
                  // Placed in dialog units of the dialog's font.
                  // Place and size convert each on its own, as the system does.
                  RECT want{c.x, c.y, c.width, c.height};
                  ::MapDialogRect(w, &want);
                  want.right += want.left;
                  RECT got{};
                  ::GetWindowRect(item, &got);
                  ::MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&got), 2);
                  EXPECT_EQ(got.left, want.left) << c.id;
                  EXPECT_EQ(got.top, want.top) << c.id;
                  EXPECT_EQ(got.right, want.right) << c.id;
                  EXPECT_EQ(ClassOf(item), c.kind == ControlKind::Edit           ? "Edit"
                                           : c.kind == ControlKind::DropDownList ? "ComboBox"
                                                                                 : "Button")
                      << c.id;
              }
              EXPECT_EQ(TextOf(::GetDlgItem(w, kIdCancel)), "閉じる");
              EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(w, kIdTempoValue)));
              EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(w, kIdSongCount)));
              EXPECT_GT(::SendDlgItemMessageW(w, kIdEyeColour, CB_GETCOUNT, 0, 0), 0);
              EXPECT_EQ(::IsDlgButtonChecked(w, kIdTempoNormal), BST_CHECKED);
              EXPECT_EQ(::GetDlgItemInt(w, kIdTempoValue, nullptr, TRUE), 50u);
              // The about entry is in the real system menu.
              HMENU menu = ::GetSystemMenu(w, FALSE);
              const int last = ::GetMenuItemCount(menu) - 1;
              EXPECT_EQ(::GetMenuItemID(menu, last), UINT(kAboutCommand));
              wchar_t text[128] = {};
              ::GetMenuStringW(menu, last, text, 128, MF_BYPOSITION);
              EXPECT_EQ(Narrow(text), LoadText(kMsgAboutEntry));
              EXPECT_TRUE(::SendMessageW(w, WM_GETICON, ICON_BIG, 0));
              // The user's clicks reach the behaviour through the command guard.
              ::SendMessageW(::GetDlgItem(w, kIdTempoOther), BM_CLICK, 0, 0);
              EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(w, kIdTempoValue)));
              ::SendMessageW(::GetDlgItem(w, kIdJukebox), BM_CLICK, 0, 0);
              EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(w, kIdSongCount)));
              ::SetDlgItemInt(w, kIdSongCount, 7, TRUE);
              PressKey(::GetDlgItem(w, kIdIntro), VK_ESCAPE);
          }}});
    EXPECT_EQ(win32::Win32Host::Run(dlg, nullptr), IDCANCEL);
    EXPECT_EQ(testing::ReadText(ini), "[MODE]\r\nMULTI=1\r\nCOUNT=7\r\n");
}

TEST_F(Win32Window, EnterReachesTheHiddenDefaultButtonAndSavesNothing) {
    CUtabaDlg dlg;
    Watcher watcher({{kMainCaption, [](HWND w) {
                          EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(w, kIdOk)));
                          PressKey(::GetDlgItem(w, kIdIntro), VK_RETURN);
                      }}});
    EXPECT_EQ(win32::Win32Host::Run(dlg, nullptr), IDOK);
    EXPECT_FALSE(testing::Exists(ini));
}

TEST_F(Win32Window, TheAboutBoxOpensFromTheSystemMenuOverTheMainDialog) {
    CUtabaDlg dlg;
    HWND main = nullptr;
    Watcher watcher({{kMainCaption,
                      [&](HWND w) {
                          main = w;
                          ::PostMessageW(w, WM_SYSCOMMAND, kAboutCommand, 0);
                      }},
                     {"バージョン情報 Utaba", [&](HWND about) {
                          EXPECT_EQ(::GetWindow(about, GW_OWNER), main);
                          ::PostMessageW(about, WM_COMMAND, IDOK, 0);
                          ::PostMessageW(main, WM_CLOSE, 0, 0);
                      }}});
    EXPECT_EQ(win32::Win32Host::Run(dlg, nullptr), IDCANCEL);
}

// A dialog on the main template whose buttons ask the modal services.
class ServiceDialog : public CDialog {
  public:
    ServiceDialog() : CDialog(kMainDialog) {}
    int answer = 0;
    std::optional<std::string> path;
    std::string folder;

  protected:
    void OnCommand(int id) override {
        if (id == kIdLoad)
            answer = ShowMessage(kMsgOverwriteOrAppend);
        if (id == kIdWrite) {
            path = Host().FileDialog({true, "BIN", folder + "\\SONG_DATA.BIN",
                                      "ベルム歌唱データ|SONG_DATA.BIN|すべて|*.*|"});
        }
        EndDialog(IDOK);
    }
};

// The static control of a message box that holds its text.
std::string MessageTextOf(HWND box) {
    std::string found;
    for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (ClassOf(c) == "Static" && !TextOf(c).empty())
            found = TextOf(c);
    }
    return found;
}

TEST_F(Win32Window, AMessageBoxShowsTheTextWithItsButtonsAndCaption) {
    ServiceDialog dlg;
    Watcher watcher({{kMainCaption, [](HWND w) { ::PostMessageW(w, WM_COMMAND, kIdLoad, 0); }},
                     {"Utaba", [](HWND box) {
                          EXPECT_EQ(MessageTextOf(box), LoadText(kMsgOverwriteOrAppend));
                          EXPECT_TRUE(::GetDlgItem(box, 6));  // Yes
                          EXPECT_TRUE(::GetDlgItem(box, 7));  // No
                          EXPECT_TRUE(::GetDlgItem(box, 2));  // Cancel
                          ::PostMessageW(box, WM_COMMAND, 7, 0);
                      }}});
    EXPECT_EQ(win32::Win32Host::Run(dlg, nullptr), IDOK);
    EXPECT_EQ(dlg.answer, IDNO);
}

TEST_F(Win32Window, TheSaveDialogAddsTheDefaultExtensionAndDoesNotAsk) {
    ServiceDialog dlg;
    dlg.folder = FolderOf(dir.File("カード\\x"));
    testing::WriteText(dlg.folder + "\\SONG_DATA.BIN", "old");
    const std::string saveCaption = Narrow(L"\u540D\u524D\u3092\u4ED8\u3051\u3066\u4FDD\u5B58");
    std::vector<std::pair<std::string, Watcher::Step>> steps{
        {kMainCaption, [](HWND w) { ::PostMessageW(w, WM_COMMAND, kIdWrite, 0); }}};
    // Wine's save dialog: the file name is combo box 0x47C; its caption is Japanese here.
    steps.push_back({saveCaption, [](HWND box) {
                         ::SetDlgItemTextW(box, 0x47C, L"NEW");
                         ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                     }});
    Watcher watcher(std::move(steps));
    EXPECT_EQ(win32::Win32Host::Run(dlg, nullptr), IDOK);
    ASSERT_TRUE(dlg.path);
    EXPECT_TRUE(EqualsNoCase(*dlg.path, dlg.folder + "\\NEW.BIN")) << *dlg.path;
}

}  // namespace
}  // namespace utaba
