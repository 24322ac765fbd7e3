/*
 * Drives real Win32 dialogs from a second thread while the test's own thread sits in a modal loop.
 * A Watcher remembers the thread that constructs it, polls that thread's windows for each expected
 * caption in order, and hands the dialog it finds to that step's action. The actions use the free
 * functions below to read controls and post input. Waits for a dialog or a condition give up after
 * 20 s and record a test failure or return false.
 */
#include "win32_driver.h"

#include <chrono>

#include "commands/settings_keys.h"
#include "dialogs/dialog.h"
#include "res/messages.h"
#include "toolkit/app_paths.h"
#include "toolkit/text.h"

// After the toolkit's Windows header, which takes back the macros that collide with our names.
#include <initguid.h>
#include <ole2.h>
#include <oleacc.h>

namespace utaba::win32::testing {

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

// Only visible windows match, so a step never gets a dialog that is created but not yet shown. The
// caption must be equal in full.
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
                // Ends the enumeration, so the first match wins.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool ShowsADialog(DWORD thread) {
    bool found = false;
    ::EnumThreadWindows(
        thread,
        [](HWND hwnd, LPARAM p) -> BOOL {
            if (ClassOf(hwnd) == "#32770" && ::IsWindowVisible(hwnd))
                *reinterpret_cast<bool*>(p) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Must be constructed on the thread that will show the dialogs, before its modal loop starts,
// because that thread's id is what gets searched.
Watcher::Watcher(std::vector<std::pair<std::string, Step>> steps)
    : thread_(::GetCurrentThreadId()), steps_(std::move(steps)) {
    worker_ = std::thread([this] { Run(); });
}

// Blocks until the steps have ended, so whatever they capture by reference must outlive the
// watcher.
Watcher::~Watcher() {
    worker_.join();
}

void Watcher::Run() {
    for (auto& [caption, act] : steps_) {
        HWND found = nullptr;
        // Each step has its own 20 s, counted from the end of the step before.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!found && std::chrono::steady_clock::now() < deadline) {
            found = FindDialog(thread_, caption);
            if (!found)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!found) {
            ADD_FAILURE() << "no window \"" << caption << "\" appeared";
            // The remaining steps are dropped; cancelling the dialogs lets the test's thread leave
            // its modal loops and reach the join.
            CloseAll();
            return;
        }
        act(found);
    }
    if (!WaitUntil([this] { return !ShowsADialog(thread_); })) {
        ADD_FAILURE() << "a window stayed open after the last step";
        CloseAll();
    }
}

void Watcher::CloseAll() {
    // Repeated because closing one dialog can let another appear; ten rounds 100 ms apart take
    // about a second.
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

// The condition is tested before the clock, so one that already holds returns at once, without
// sleeping.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The command is posted, not sent: its handler may open another modal window, and a sent message
// would block this thread, which has to answer that window.
void Answer(HWND box, int id) {
    ::PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(id), 0);
    EXPECT_TRUE(WaitUntil([box] { return !::IsWindow(box); })) << "the window stayed open";
}

const std::string kOpenCaption = Narrow(L"\u958B\u304F");
const std::string kSaveCaption = Narrow(L"\u540D\u524D\u3092\u4ED8\u3051\u3066\u4FDD\u5B58");

void ChooseFile(HWND box, const std::string& path) {
    ::SetDlgItemTextW(box, 0x47C, Widen(path).c_str());
    // The text was set synchronously, so the path is in place before OK is handled.
    Answer(box, IDOK);
}

// CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand. Both are sent, so the
// dialog has handled the change on return.
void Pick(HWND dialog, int id, int index) {
    HWND list = ::GetDlgItem(dialog, id);
    ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list));
}

// Posted so that the keys pass through the message loop, where dialog keys such as Escape are
// translated. In the key-up, 0xC0000000 sets bits 30 and 31: the key was down and is now being
// released.
void PressKey(HWND target, UINT key) {
    ::PostMessageW(target, WM_KEYDOWN, key, 0);
    ::PostMessageW(target, WM_KEYUP, key, 0xC0000000);
}

const std::string kMainCaption = "ベルム歌唱データ作成プログラム";

GUITHREADINFO GuiOf(HWND window) {
    GUITHREADINFO gui{};
    // GetGUIThreadInfo fails unless the size is filled in; the other fields then stay zero.
    gui.cbSize = sizeof gui;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &gui);
    return gui;
}

void ExpectCentredOverOwner(HWND box) {
    HWND owner = ::GetWindow(box, GW_OWNER);
    ASSERT_TRUE(owner);
    RECT o{}, b{};
    ::GetWindowRect(owner, &o);
    ::GetWindowRect(box, &b);
    // Integer halving can shift a midpoint by one pixel, hence the tolerance: edges 100 and 401
    // give 250, not 250.5.
    EXPECT_NEAR((b.left + b.right) / 2, (o.left + o.right) / 2, 1);
    EXPECT_NEAR((b.top + b.bottom) / 2, (o.top + o.bottom) / 2, 1);
}

// Statics without text, such as one that holds only an icon, are skipped; if several have text,
// the last one wins.
std::string MessageTextOf(HWND box) {
    std::string found;
    for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (ClassOf(c) == "Static" && !TextOf(c).empty())
            found = TextOf(c);
    }
    return found;
}

HICON IconOf(HWND box) {
    for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (ClassOf(c) == "Static" && (::GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            return reinterpret_cast<HICON>(::SendMessageW(c, STM_GETICON, 0, 0));
    }
    return nullptr;
}

void AnswerMessage(HWND box, int id, int button, const std::string& text) {
    EXPECT_EQ(MessageTextOf(box), text.empty() ? res::LoadText(id) : text);
    // Indexed by the value of res::Icon, so the order here must follow that enum. The system icons
    // are shared, which is why comparing handles is enough.
    const LPCWSTR standard[] = {nullptr, IDI_ERROR, IDI_WARNING, IDI_QUESTION, IDI_INFORMATION};
    const res::Icon icon = res::StyleOf(id).icon;
    EXPECT_EQ(IconOf(box), ::LoadIconW(nullptr, standard[static_cast<int>(icon)])) << id;
    Answer(box, button);
}

std::string ItemText(HWND dialog, int id) {
    return TextOf(::GetDlgItem(dialog, id));
}

// The role is 0 when the object gives none as an integer; on the early return it is not written at
// all.
std::string AccessibleNameOf(HWND item, long* role) {
    IAccessible* acc = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(item, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&acc))))
        return "(no object)";
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::string out;
    // S_OK is compared exactly, since S_FALSE also counts as success but means there is no name.
    if (acc->get_accName(self, &name) == S_OK && name)
        out = Narrow(name);
    ::SysFreeString(name);
    VARIANT r;
    ::VariantInit(&r);
    *role = acc->get_accRole(self, &r) == S_OK && r.vt == VT_I4 ? r.lVal : 0;
    acc->Release();
    return out;
}

void Win32Window::SetUp() {
    // The tests need the Japanese ANSI code page; a fatal failure here keeps the test body from
    // running.
    ASSERT_EQ(::GetACP(), 932u);
    exe = dir.File("app\\Utaba.exe");
    OverrideExecutablePath(exe);
    ini = FolderOf(exe) + "\\" + kSettingsFileName;
}

// GoogleTest calls this even after a fatal failure in SetUp, so it must not rely on the paths
// being set.
void Win32Window::TearDown() {
    OverrideExecutablePath("");
}

}  // namespace utaba::win32::testing
