// Helpers of the Win32 front-end tests on real windows: a fixture with a folder of its own for
// the pretend executable (so Utaba.ini is written there), look-ups of windows and their texts,
// and the watcher that acts in modal windows. A modal loop blocks the test's thread, so a
// watcher thread waits for each window of the loop that the test starts, inspects it and
// answers it as the user would. Every wait has a time-out after which the windows are closed,
// so a failed check never hangs the suite.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "toolkit/win32/win32_api.h"

namespace utaba::win32::testing {

// The class name and the text of window `hwnd`.
std::string ClassOf(HWND hwnd);
std::string TextOf(HWND hwnd);

// A dialog window (#32770) of thread `thread` whose caption is `caption`.
HWND FindDialog(DWORD thread, const std::string& caption);

// Whether thread `thread` shows any dialog window.
bool ShowsADialog(DWORD thread);

// Waits up to 20 s for `done`; false when it did not come.
bool WaitUntil(const std::function<bool()>& done);

// Runs `act` on a watcher thread with each window of `captions` in turn, once it is shown
// by the test's thread. A window that does not come within the time-out, or one that stays
// open after the last step, fails the test, and then every dialog of the test's thread is
// closed so that the modal loops end.
class Watcher {
  public:
    using Step = std::function<void(HWND)>;
    Watcher(std::vector<std::pair<std::string, Step>> steps);
    ~Watcher();

  private:
    void Run();
    void CloseAll();
    DWORD thread_;
    std::vector<std::pair<std::string, Step>> steps_;
    std::thread worker_;
};

// Presses button `id` of the modal window `box` and waits until the window is gone, so that
// the next step never finds it again. A window that stays (it refused the answer) fails the
// test; the watcher's clean-up then closes it.
void Answer(HWND box, int id);

// Wine's file dialogs: the file name is combo box 0x47C; their captions are Japanese here.
extern const std::string kOpenCaption;
extern const std::string kSaveCaption;

// Types `path` into the file dialog `box` and presses OK.
void ChooseFile(HWND box, const std::string& path);

// The user picks entry `index` of drop-down list `id`: the selection, then its notification.
void Pick(HWND dialog, int id, int index);

// A key pressed and released over `target`.
void PressKey(HWND target, UINT key);

// The caption of the main dialog.
extern const std::string kMainCaption;

// The active and focused windows of the thread of `window`.
GUITHREADINFO GuiOf(HWND window);

// A box stands centred over the window that owns it.
void ExpectCentredOverOwner(HWND box);

// The static control of a message box that holds its text.
std::string MessageTextOf(HWND box);

// The icon shown by message box `box`: its static control with an icon.
HICON IconOf(HWND box);

// Checks that message box `box` shows message `id` (`text` when it has arguments) with the icon
// of its table entry, then presses `button`.
void AnswerMessage(HWND box, int id, int button, const std::string& text = {});

// The text of control `id` of `dialog`.
std::string ItemText(HWND dialog, int id);

// The name that the system's accessibility API gives window `item`, and its role in `role`.
std::string AccessibleNameOf(HWND item, long* role);

// A pretend Utaba.exe in a temporary folder, so the settings file goes there.
class Win32Window : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    utaba::testing::TempDir dir;
    std::string exe;
    std::string ini;
};

}  // namespace utaba::win32::testing
