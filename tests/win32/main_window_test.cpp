// The Win32 front end on real windows, driven as the user drives them: the watcher of
// win32_driver.h waits for each window of the modal loop that a test starts, inspects it and
// answers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "commands/settings_keys.h"
#include "dialogs/utaba_dlg.h"
#include "platform/win32/accessibility.h"
#include "platform/win32/win32_dialog_host.h"
#include "res/messages.h"
#include "res/templates.h"
#include "songdata/song_settings.h"
#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/app_paths.h"
#include "toolkit/file.h"
#include "toolkit/settings_store.h"
#include "toolkit/text.h"
#include "win32_driver.h"

// After the toolkit's Windows header, which takes back the macros that collide with our names.
#include <ole2.h>
#include <oleacc.h>

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using win32::Narrow;
using win32::Widen;
using namespace win32::testing;

// Reads four bytes, lowest first, so 16 00 00 00 gives 22. The top byte is cast before its shift
// because a uint8_t promotes to int, and 0x80 or more moved up by 24 bits does not fit there.
uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Icon 128 holds every image of the application icon file, byte for byte.
TEST(Win32Resources, Icon128IsTheApplicationIcon) {
    const Bytes ico = ReadBytes(UTABA_APP_ICON_FILE);
    ASSERT_GE(ico.size(), 6u);
    // The icon file starts with a 6-byte header whose last two bytes are the image count, low byte
    // first. Each image then has a 16-byte entry, so a file with one image needs at least 6 + 16 =
    // 22 bytes before any pixel data.
    const size_t count = ico[4] | ico[5] << 8;
    ASSERT_GE(count, 1u);
    ASSERT_GE(ico.size(), 6 + 16 * count);
    // A null module means the running executable, so the icon resource has to be linked into the
    // test program itself.
    HRSRC group = ::FindResourceW(nullptr, MAKEINTRESOURCEW(kAppIcon), RT_GROUP_ICON);
    ASSERT_TRUE(group);
    // The group: the file's header, then 14-byte entries that end with the image's resource id
    // where the file's 16-byte entries end with the image's offset.
    const auto* g = static_cast<const uint8_t*>(::LockResource(::LoadResource(nullptr, group)));
    ASSERT_EQ(size_t(g[4] | g[5] << 8), count);
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* entry = ico.data() + 6 + 16 * k;
        // In the file's entry, bytes 8 to 11 are the image's size and bytes 12 to 15 its offset
        // from the start of the file. The sum is taken in size_t, so that two large 32-bit values
        // cannot wrap and pass the check.
        const uint32_t size = Le32(entry + 8), offset = Le32(entry + 12);
        ASSERT_LE(size_t(offset) + size, ico.size());
        const uint8_t* grouped = g + 6 + 14 * k;
        // The first 12 bytes (dimensions, colours, planes, bit depth, data size) are laid out
        // alike in both kinds of entry. Only the tail differs: two bytes of resource id against
        // four bytes of offset, hence 14 against 16.
        EXPECT_EQ(Bytes(grouped, grouped + 12), Bytes(entry, entry + 12)) << k;
        HRSRC image =
            ::FindResourceW(nullptr, MAKEINTRESOURCEW(grouped[12] | grouped[13] << 8), RT_ICON);
        ASSERT_TRUE(image) << k;
        const auto* bytes =
            static_cast<const uint8_t*>(::LockResource(::LoadResource(nullptr, image)));
        // Comparing whole vectors also compares their lengths, so an image that the resource
        // compiler padded or cut short would fail here too.
        EXPECT_EQ(Bytes(bytes, bytes + ::SizeofResource(nullptr, image)),
                  Bytes(ico.begin() + offset, ico.begin() + offset + size))
            << k;
    }
}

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
                  // A text that the stand-in font makes wider may grow to fit (checked by
                  // EveryTextFitsItsControl); nothing else changes its width.
                  if (c.kind == ControlKind::RadioButton || c.kind == ControlKind::CheckBox)
                      EXPECT_GE(got.right, want.right) << c.id;
                  else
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
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
    EXPECT_EQ(testing::ReadText(ini), "[MODE]\r\nMULTI=1\r\nCOUNT=7\r\n");
}

// What the hosts tell the accessibility service while a test runs, for the test to read back
// (from the watcher's thread too: a message box is told about on the test's thread).
struct Told {
    HWND item;
    win32::AccessibleProperty what;
    std::string text;
    long result;
};
std::mutex g_toldMutex;
std::vector<Told> g_told;
void RecordTold(HWND item, win32::AccessibleProperty what, const std::wstring& text, long result) {
    const std::lock_guard<std::mutex> lock(g_toldMutex);
    g_told.push_back({item, what, Narrow(text), result});
}
class Telling {
  public:
    Telling() {
        const std::lock_guard<std::mutex> lock(g_toldMutex);
        g_told.clear();
        win32::ObserveAccessibleNames(RecordTold);
    }
    ~Telling() { win32::ObserveAccessibleNames(nullptr); }
    std::vector<Told> SoFar() const {
        const std::lock_guard<std::mutex> lock(g_toldMutex);
        return g_told;
    }
    // The last text told of `what` for `item`, or nothing.
    std::optional<std::string> Last(HWND item, win32::AccessibleProperty what) const {
        std::optional<std::string> last;
        for (const Told& t : SoFar()) {
            if (t.item == item && t.what == what)
                last = t.text;
        }
        return last;
    }
};
using P = win32::AccessibleProperty;

// Each edit and list is named by its label for screen readers (dynamic annotation). Where the
// system keeps the names (Windows), the accessibility API gives them back; Wine's service answers
// "not implemented", and then what the host handed over is what can be checked.
TEST_F(Win32Window, EditsAndListsAreNamedByTheirLabels) {
    const Telling telling;
    CUtabaDlg dlg;
    const std::vector<std::pair<int, std::string>> expected = {
        {kIdIntro, "前奏(イントロ)"},     {kIdSong, "歌(口LED点滅)"},
        {kIdOutro, "後奏(アウトロ)"},     {kIdEyeColour, "目の色"},
        {kIdTempoValue, "テンポ その他"}, {kIdSongCount, "曲数"},
    };
    Watcher watcher({{kMainCaption, [&](HWND w) {
                          // The numbered controls' names (a group box is named too).
                          std::vector<Told> named;
                          for (const Told& t : telling.SoFar()) {
                              for (const auto& [id, name] : expected) {
                                  if (t.what == P::Name && t.item == ::GetDlgItem(w, id))
                                      named.push_back(t);
                              }
                          }
                          ASSERT_EQ(named.size(), expected.size());
                          for (size_t i = 0; i < expected.size(); ++i) {
                              const auto& [id, name] = expected[i];
                              SCOPED_TRACE(id);
                              EXPECT_EQ(named[i].item, ::GetDlgItem(w, id));
                              EXPECT_EQ(named[i].text, name);
                              long role = 0;
                              const std::string given =
                                  AccessibleNameOf(::GetDlgItem(w, id), &role);
                              if (named[i].result == S_OK) {
                                  EXPECT_EQ(given, name);
                              } else {
                                  EXPECT_EQ(named[i].result, E_NOTIMPL);
                                  std::printf("the system names %d \"%s\" (role %ld)\n", id,
                                              given.c_str(), role);
                              }
                          }
                          ::PostMessageW(w, WM_CLOSE, 0, 0);
                      }}});
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
}

// A screen reader hears each length with its unit and each field with its group: the edits'
// descriptions, the radio buttons' group, and a name for the untitled jukebox group. The focus
// starts on 閉じる with its focus ring shown, and the about box's icon is named.
TEST_F(Win32Window, FieldsAreToldWithTheirUnitAndGroupAndTheFocusRingShows) {
    const Telling telling;
    // As on a system that hides the keyboard cues until a key is pressed (Windows' default).
    BOOL cues = TRUE;
    ::SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
    ::SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, nullptr, 0);
    CUtabaDlg dlg;
    HWND main = nullptr;
    Watcher watcher(
        {{kMainCaption,
          [&](HWND w) {
              main = w;
              const struct {
                  int id;
                  std::optional<std::string> description;
              } cases[] = {
                  {kIdIntro, "×0.1秒、再生時間"},     {kIdSong, "×0.1秒、再生時間"},
                  {kIdOutro, "×0.1秒、再生時間"},     {kIdEyeColour, std::nullopt},
                  {kIdTempoFast, "テンポ"},           {kIdTempoNormal, "テンポ"},
                  {kIdTempoSlow, "テンポ"},           {kIdTempoOther, "テンポ"},
                  {kIdTempoValue, std::nullopt},      {kIdJukebox, std::nullopt},
                  {kIdSongCount, "ジュークボックス"},
              };
              for (const auto& c : cases)
                  EXPECT_EQ(telling.Last(::GetDlgItem(w, c.id), P::Description), c.description)
                      << c.id;
              std::vector<std::optional<std::string>> groups;
              for (HWND c = ::GetWindow(w, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                  if ((::GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX &&
                      ClassOf(c) == "Button")
                      groups.push_back(telling.Last(c, P::Name));
              }
              EXPECT_EQ(groups, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt,
                                                                         "ジュークボックス"}))
                  << "the captions of 再生時間 and テンポ are their names";

              EXPECT_EQ(GuiOf(w).hwndFocus, ::GetDlgItem(w, kIdCancel));
              EXPECT_TRUE(WaitUntil([w] {
                  return !(::SendMessageW(w, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
              })) << "the focus ring is hidden";
              ::PostMessageW(w, WM_SYSCOMMAND, kAboutCommand, 0);
          }},
         {"バージョン情報 Utaba", [&](HWND about) {
              std::vector<std::optional<std::string>> icons;
              for (HWND c = ::GetWindow(about, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                  if ((::GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                      icons.push_back(telling.Last(c, P::Name));
              }
              EXPECT_EQ(icons, (std::vector<std::optional<std::string>>{"情報"}));
              ::PostMessageW(about, WM_COMMAND, IDOK, 0);
              ::PostMessageW(main, WM_CLOSE, 0, 0);
          }}});
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
    ::SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(INT_PTR(cues)), 0);
}

// What is told of the windows of dialog `w` (the dialog first, then its items in their order):
// for each window, by its place, and each property, the last text and the service's answer.
using ToldState = std::map<std::pair<size_t, P>, std::pair<std::string, long>>;
ToldState StateOf(HWND w, const std::vector<Told>& told) {
    std::vector<HWND> windows{w};
    for (HWND c = ::GetWindow(w, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        windows.push_back(c);
    ToldState state;
    for (const Told& t : told) {
        const auto at = std::find(windows.begin(), windows.end(), t.item);
        EXPECT_NE(at, windows.end()) << "told of a window outside the dialog: " << t.text;
        state[{static_cast<size_t>(at - windows.begin()), t.what}] = {t.text, t.result};
    }
    return state;
}

// Without a client nothing reaches the accessibility service at start (it is not even loaded):
// what the host tells waits until a client asks the dialog or one of its items for its object,
// and reaches the service before the answer, whole, as it does when told at once.
TEST_F(Win32Window, NamesWaitForAClientsQuestionAndAreThenToldWhole) {
    ToldState atOnce;
    {
        const Telling telling;
        CUtabaDlg dlg;
        Watcher watcher({{kMainCaption, [&](HWND w) {
                              atOnce = StateOf(w, telling.SoFar());
                              ::PostMessageW(w, WM_CLOSE, 0, 0);
                          }}});
        EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
    }
    ASSERT_GT(atOnce.size(), 10u);
    // The window asked first: the dialog itself (0), an edit, a radio button.
    for (const int asked : {0, int(kIdIntro), int(kIdTempoFast)}) {
        SCOPED_TRACE(asked);
        std::optional<Telling> telling;
        CUtabaDlg dlg;
        Watcher watcher({{kMainCaption, [&](HWND w) {
                              telling.emplace();  // what the service is told from here on
                              EXPECT_TRUE(telling->SoFar().empty());
                              long role = 0;
                              AccessibleNameOf(asked ? ::GetDlgItem(w, asked) : w, &role);
                              EXPECT_EQ(StateOf(w, telling->SoFar()), atOnce);
                              ::PostMessageW(w, WM_CLOSE, 0, 0);
                          }}});
        EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
    }
}

// Every text shows whole in its control with the dialog font that the system gives (under Wine
// the stand-in for "MS UI Gothic", a proportional Japanese face).
TEST_F(Win32Window, EveryTextFitsItsControl) {
    for (int templateId : {kMainDialog, kAboutDialog}) {
        SCOPED_TRACE(templateId);
        CUtabaDlg dlg;
        Watcher watcher(
            {{kMainCaption, [&](HWND main) {
                  auto check = [](HWND w) {
                      HFONT font = reinterpret_cast<HFONT>(::SendMessageW(w, WM_GETFONT, 0, 0));
                      HDC dc = ::GetDC(w);
                      HGDIOBJ old = ::SelectObject(dc, font);
                      TEXTMETRICW tm{};
                      ::GetTextMetricsW(dc, &tm);
                      EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH) << "proportional";
                      for (HWND c = ::GetWindow(w, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                          const LONG style = ::GetWindowLongW(c, GWL_STYLE);
                          const std::string cls = ClassOf(c);
                          const bool label = cls == "Static" && (style & SS_TYPEMASK) == SS_LEFT;
                          const LONG type = style & BS_TYPEMASK;
                          const bool box = cls == "Button" &&
                                           (type == BS_AUTORADIOBUTTON || type == BS_AUTOCHECKBOX);
                          if (!label && !box)
                              continue;
                          const std::wstring text = Widen(TextOf(c));
                          SIZE size{};
                          ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()),
                                                  &size);
                          RECT r{};
                          ::GetClientRect(c, &r);
                          const int room = r.right - (box ? ::GetSystemMetrics(SM_CXMENUCHECK) : 0);
                          EXPECT_LE(size.cx, room) << TextOf(c);
                      }
                      ::SelectObject(dc, old);
                      ::ReleaseDC(w, dc);
                  };
                  if (templateId == kMainDialog) {
                      check(main);
                      ::PostMessageW(main, WM_CLOSE, 0, 0);
                      return;
                  }
                  ::PostMessageW(main, WM_SYSCOMMAND, kAboutCommand, 0);
                  HWND about = nullptr;
                  EXPECT_TRUE(WaitUntil([&] {
                      return (about = FindDialog(::GetWindowThreadProcessId(main, nullptr),
                                                 "バージョン情報 Utaba")) != nullptr;
                  }));
                  if (about) {
                      check(about);
                      Answer(about, IDOK);
                  }
                  ::PostMessageW(main, WM_CLOSE, 0, 0);
              }}});
        EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
    }
}

// The entries of the eye-colour list draw their swatch: each palette colour, and for 他 the
// colour that the chooser gave.
TEST_F(Win32Window, TheEyeColourListDrawsASwatchOfEachColour) {
    const Telling telling;
    CUtabaDlg dlg;
    auto drawn = [](HWND dialog, int index) -> COLORREF {
        HWND list = ::GetDlgItem(dialog, kIdEyeColour);
        const int height = static_cast<int>(::SendMessageW(list, CB_GETITEMHEIGHT, 0, 0));
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 100, height);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.CtlID = kIdEyeColour;
        item.itemID = static_cast<UINT>(index);
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = list;
        item.hDC = dc;
        item.rcItem = {0, 0, 100, height};
        ::SendMessageW(dialog, WM_DRAWITEM, kIdEyeColour, reinterpret_cast<LPARAM>(&item));
        const RECT swatch = win32::SwatchRect(item.rcItem);
        const COLORREF c =
            ::GetPixel(dc, (swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2);
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
        return c;
    };
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    Watcher watcher({
        {kMainCaption,
         [&](HWND w) {
             for (int i = 0; i < kOtherColourEntry; ++i)
                 EXPECT_EQ(drawn(w, i), *EyePalette[i].colour) << i;
             EXPECT_EQ(telling.Last(::GetDlgItem(w, kIdEyeColour), P::Value), std::nullopt);
             EXPECT_EQ(drawn(w, kOtherColourEntry), window) << "no colour yet";
             // Posted: the chooser that it opens keeps the handler running.
             HWND list = ::GetDlgItem(w, kIdEyeColour);
             ::SendMessageW(list, CB_SETCURSEL, kOtherColourEntry, 0);
             ::PostMessageW(w, WM_COMMAND, MAKEWPARAM(kIdEyeColour, CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(list));
         }},
        {"色",
         [&](HWND chooser) {
             // The chooser's red, green and blue fields.
             ::SetDlgItemInt(chooser, 706, 10, FALSE);
             ::SetDlgItemInt(chooser, 707, 20, FALSE);
             ::SetDlgItemInt(chooser, 708, 30, FALSE);
             Answer(chooser, IDOK);
         }},
        {kMainCaption,
         [&](HWND w) {
             EXPECT_TRUE(WaitUntil([&] { return drawn(w, kOtherColourEntry) == RGB(10, 20, 30); }));
             // A screen reader hears 他 with the colour's value, and a palette entry by its name.
             HWND list = ::GetDlgItem(w, kIdEyeColour);
             EXPECT_EQ(telling.Last(list, P::Value), "他 (赤 10、緑 20、青 30)");
             Pick(w, kIdEyeColour, 2);
             EXPECT_EQ(telling.Last(list, P::Value), "");
             ::PostMessageW(w, WM_CLOSE, 0, 0);
         }},
    });
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
}

// Asks about the running process, so it is the manifest built into the test program that answers.
TEST(Win32Resources, TheManifestMakesTheProgramDpiAware) {
    EXPECT_TRUE(::IsProcessDPIAware());
}

// The tempo from the keyboard, by the system's dialog manager: Tab lands on the checked button of
// the group, the arrow keys move the choice within it and click (その他 enables 1009). The Qt
// build does the same (TheArrowKeysChooseTheTempoWithinItsGroup).
TEST_F(Win32Window, TheArrowKeysChooseTheTempoWithinItsGroup) {
    CUtabaDlg dlg;
    Watcher watcher(
        {{kMainCaption, [](HWND w) {
              auto focus = [w] { return ::GetDlgCtrlID(GuiOf(w).hwndFocus); };
              auto waitFocus = [&](int id) {
                  EXPECT_TRUE(WaitUntil([&] { return focus() == id; }))
                      << "focus on " << focus() << ", not " << id;
              };
              ::PostMessageW(w, WM_NEXTDLGCTL,
                             reinterpret_cast<WPARAM>(::GetDlgItem(w, kIdEyeColour)), TRUE);
              waitFocus(kIdEyeColour);
              PressKey(::GetDlgItem(w, kIdEyeColour), VK_TAB);
              waitFocus(kIdTempoNormal);
              PressKey(::GetDlgItem(w, kIdTempoNormal), VK_RIGHT);
              waitFocus(kIdTempoSlow);
              EXPECT_EQ(::IsDlgButtonChecked(w, kIdTempoSlow), BST_CHECKED);
              EXPECT_EQ(::IsDlgButtonChecked(w, kIdTempoNormal), BST_UNCHECKED);
              PressKey(::GetDlgItem(w, kIdTempoSlow), VK_DOWN);
              waitFocus(kIdTempoOther);
              EXPECT_TRUE(
                  WaitUntil([w] { return ::IsWindowEnabled(::GetDlgItem(w, kIdTempoValue)); }));
              PressKey(::GetDlgItem(w, kIdTempoOther), VK_DOWN);
              waitFocus(kIdTempoFast);  // round the group
              EXPECT_TRUE(
                  WaitUntil([w] { return !::IsWindowEnabled(::GetDlgItem(w, kIdTempoValue)); }));
              ::PostMessageW(w, WM_CLOSE, 0, 0);
          }}});
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
}

TEST_F(Win32Window, EnterReachesTheHiddenDefaultButtonAndSavesNothing) {
    CUtabaDlg dlg;
    Watcher watcher({{kMainCaption, [](HWND w) {
                          EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(w, kIdOk)));
                          PressKey(::GetDlgItem(w, kIdIntro), VK_RETURN);
                      }}});
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDOK);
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
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
}

// A dialog on the main template whose buttons ask the modal services.
class ServiceDialog : public CDialog {
  public:
    // Borrows the main template only for its buttons. Each command ends the dialog with IDOK, so a
    // test gets one service call per run and reads its result from the public fields after Run has
    // returned.
    ServiceDialog() : CDialog(kMainDialog) {}
    int answer = 0;
    // Stays empty if no file was asked for, so a test has to check it before reading the value.
    std::optional<std::string> path;
    // Has to be set before Run, since the proposed file name is built from it when Write is
    // pressed.
    std::string folder;

  protected:
    void OnCommand(int id) override {
        if (id == kIdLoad)
            answer = ShowMessage(kMsgOverwriteOrAppend);
        if (id == kIdWrite) {
            // The leading true asks for the save dialog, and "BIN" is the extension added to a
            // name typed without one: "NEW" becomes "NEW.BIN". The filter is a list of label and
            // pattern pairs separated by bars.
            path = Host().FileDialog({true, "BIN", folder + "\\SONG_DATA.BIN",
                                      "ベルム歌唱データ|SONG_DATA.BIN|すべて|*.*|"});
        }
        EndDialog(IDOK);
    }
};

TEST_F(Win32Window, AMessageBoxShowsTheTextWithItsButtonsAndCaption) {
    ServiceDialog dlg;
    Watcher watcher({{kMainCaption,
                      [](HWND w) {
                          // Away from the screen's centre, where the system puts its boxes.
                          ::SetWindowPos(w, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                          ::PostMessageW(w, WM_COMMAND, kIdLoad, 0);
                      }},
                     {"Utaba", [](HWND box) {
                          EXPECT_EQ(MessageTextOf(box), LoadText(kMsgOverwriteOrAppend));
                          ExpectCentredOverOwner(box);
                          EXPECT_TRUE(::GetDlgItem(box, 6));  // Yes
                          EXPECT_TRUE(::GetDlgItem(box, 7));  // No
                          EXPECT_TRUE(::GetDlgItem(box, 2));  // Cancel
                          ::PostMessageW(box, WM_COMMAND, 7, 0);
                      }}});
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDOK);
    EXPECT_EQ(dlg.answer, IDNO);
}

TEST_F(Win32Window, TheSaveDialogAddsTheDefaultExtensionAndDoesNotAsk) {
    ServiceDialog dlg;
    dlg.folder = FolderOf(dir.File("カード\\x"));
    testing::WriteText(dlg.folder + "\\SONG_DATA.BIN", "old");
    Watcher watcher({{kMainCaption, [](HWND w) { ::PostMessageW(w, WM_COMMAND, kIdWrite, 0); }},
                     {kSaveCaption, [](HWND box) { ChooseFile(box, "NEW"); }}});
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDOK);
    ASSERT_TRUE(dlg.path);
    EXPECT_TRUE(EqualsNoCase(*dlg.path, dlg.folder + "\\NEW.BIN")) << *dlg.path;
}

TEST_F(Win32Window, ASoundFileIsLoadedThenTheRecordAndTheSoundCopyAreWritten) {
    const std::string wav = dir.File("音楽\\歌.wav");
    Bytes sound = testing::WavFile(8000, 1, 48000);  // 3 s
    for (size_t k = 44; k < sound.size(); ++k)
        sound[k] = static_cast<uint8_t>(k * 7);
    WriteBytes(wav, sound);
    const std::string record = dir.File("カード\\SONG_DATA.BIN");
    const std::string card = FolderOf(record);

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
             // The load is complete once the sung part shows the sound's length.
             EXPECT_TRUE(WaitUntil([w] { return ItemText(w, kIdSong) == "30"; }));
             ::SendMessageW(::GetDlgItem(w, kIdTempoFast), BM_CLICK, 0, 0);
             Pick(w, kIdEyeColour, 8);  // "白"
             ::PostMessageW(w, WM_COMMAND, kIdWrite, 0);
         }},
        {kSaveCaption, [&](HWND box) { ChooseFile(box, record); }},
        {"Utaba",
         [&](HWND box) {
             AnswerMessage(box, kMsgCopyAndWriteDone, IDOK);
             ::PostMessageW(main, WM_CLOSE, 0, 0);
         }},
    });
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
    EXPECT_EQ(ReadBytes(record), (Bytes{0, 0, 30, 0, 0, 0, 20, 0, 255, 0, 255, 0, 255, 0, 0, 0}));
    EXPECT_EQ(ReadBytes(card + "\\VELM_SONG.wav"), sound);
    EXPECT_FALSE(testing::Exists(card + "\\~VELM_SONG.wav.utaba-copy"));
    EXPECT_EQ(GetProfileString("PROGRAM", "DATA_PATH", "", ini), record);
    EXPECT_EQ(GetProfileString("PROGRAM", "SOUND_PATH", "", ini), wav);
}

// Without a word file, message 102 comes before the picker shows: it belongs to the picker, which
// already stands centred over the main dialog, so the box stands over the main dialog too.
TEST_F(Win32Window, TheMissingWordFileIsReportedOverThePicker) {
    WriteBytes(dir.File("app\\VELM2\\VELM_SONG.BIN"), testing::ProgramBuilder().End().bytes());
    const std::string startup = dir.File("card\\STARTUP.BIN");
    WriteBytes(startup, testing::StandardMainImage(30).bytes());
    CUtabaDlg dlg;
    HWND main = nullptr;
    Watcher watcher({
        {kMainCaption,
         [&](HWND w) {
             main = w;
             ::SetWindowPos(w, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
             ::PostMessageW(w, WM_COMMAND, kIdWrite, 0);
         }},
        {kSaveCaption, [&](HWND box) { ChooseFile(box, startup); }},
        {"Utaba",
         [&](HWND box) {
             HWND picker = ::GetWindow(box, GW_OWNER);
             EXPECT_EQ(TextOf(picker), "音声認識語入力");
             EXPECT_EQ(::GetWindow(picker, GW_OWNER), main);
             ExpectCentredOverOwner(box);
             ExpectCentredOverOwner(picker);
             AnswerMessage(box, kMsgWordFileFailed, IDOK);
         }},
        {"音声認識語入力",
         [&](HWND picker) {
             EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(picker, kIdWordList)));
             Answer(picker, IDCANCEL);
             ::PostMessageW(main, WM_CLOSE, 0, 0);
         }},
    });
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
}

// The song program behind a recognition word, through the picker on the real window: a word
// picked in the list over an old program that the measuring walk finds (question 111, Yes:
// overwritten in place), and a number typed over a header with too little room (question 112,
// OK: appended at the end).
TEST_F(Win32Window, TheSongProgramIsSplicedBehindTheWordChosenInThePicker) {
    constexpr int32_t kA = testing::kStdProgramAt;
    const Bytes song = testing::ProgramBuilder().Jump(5).End().bytes();  // 81 05 00 00 00 83
    WriteBytes(dir.File("app\\VELM2\\VELM_SONG.BIN"), song);
    testing::WriteText(FolderOf(exe) + "\\Ninshiki.csv",
                       Utf8ToCp932("h\r\n32,おはよう,,,12,,\r\n32,歌って,,,30,,\r\n"));
    // The song program as it stands at `at`: its jump moved by `at`.
    auto moved = [&](int32_t at) {
        Bytes b = song;
        testing::PutLe32(b, 1, at + 5);
        return b;
    };
    auto with = [](Bytes image, size_t at, const Bytes& part) {
        if (image.size() < at + part.size())
            image.resize(at + part.size(), 0);
        std::copy(part.begin(), part.end(), image.begin() + static_cast<ptrdiff_t>(at));
        return image;
    };
    auto header = [](int32_t at, int32_t room) {
        Bytes h{0x81};
        testing::PutLe32(h, 1, at + 9);
        testing::PutLe32(h, 5, room);
        return h;
    };

    struct Case {
        const char* name;
        testing::MainImageBuilder image;
        bool typed;  // the number typed into edit 1009, else the word picked in list 1010
        int question;
        int answer;
    };
    Case cases[] = {
        {"measured program, word picked, overwritten",
         testing::StandardMainImage(30).MeasuredProgram(kA, 50), false, kMsgOverwriteOrAppend,
         IDYES},
        {"header too small, number typed, appended", testing::StandardMainImage(30).Header(kA, 3),
         true, kMsgDoesNotFit, IDOK},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string startup =
            dir.File(std::string("card") + (c.typed ? "1" : "0") + "\\STARTUP.BIN");
        const Bytes before = c.image.bytes();
        WriteBytes(startup, before);

        CUtabaDlg dlg;
        HWND main = nullptr;
        std::string shownNumber;
        Watcher watcher({
            {kMainCaption,
             [&](HWND w) {
                 main = w;
                 ::PostMessageW(w, WM_COMMAND, kIdWrite, 0);
             }},
            {kSaveCaption, [&](HWND box) { ChooseFile(box, startup); }},
            {"音声認識語入力",
             [&](HWND picker) {
                 EXPECT_EQ(::GetWindow(picker, GW_OWNER), main);
                 HWND list = ::GetDlgItem(picker, kIdWordList);
                 ASSERT_EQ(::SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
                 wchar_t word[64] = {};
                 ::SendMessageW(list, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(word));
                 EXPECT_EQ(Narrow(word), "歌って");
                 if (c.typed) {
                     ::SetDlgItemTextW(picker, kIdRecognitionNumber, L"30");
                 } else {
                     Pick(picker, kIdWordList, 1);
                 }
                 shownNumber = ItemText(picker, kIdRecognitionNumber);
                 Answer(picker, IDOK);
             }},
            {"Utaba",
             [&](HWND box) {
                 // 112 gives the program's size and the room it would have.
                 AnswerMessage(box, c.question, c.answer,
                               c.question == kMsgDoesNotFit
                                   ? FormatText(LoadText(kMsgDoesNotFit), "6", "3")
                                   : "");
             }},
            {"Utaba",
             [&](HWND box) {
                 AnswerMessage(box, kMsgProgramWritten, IDOK);
                 ::PostMessageW(main, WM_CLOSE, 0, 0);
             }},
        });
        EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDCANCEL);
        EXPECT_EQ(shownNumber, "30");

        Bytes expected;
        if (c.typed) {
            // The dispatch leads to the end of the file, where the program follows its header
            // and 256 bytes of room.
            const auto e = static_cast<int32_t>(before.size());
            expected = with(before, testing::kStdR, testing::Le32Bytes(e));
            expected = with(expected, e, header(e, static_cast<int32_t>(song.size()) + 256));
            expected = with(expected, e + 9, moved(e + 9));
            expected.resize(expected.size() + 256, 0);
        } else {
            expected = with(before, kA, header(kA, 50));
            expected = with(expected, kA + 9, moved(kA + 9));
        }
        EXPECT_EQ(ReadBytes(startup), expected);
        EXPECT_EQ(GetProfileString("PROGRAM", "BINARY_DISPATCH", "", ini), "30");
    }
}

// A dialog that shows a message box for each of `requests` when Load is pressed.
class MessagesDialog : public CDialog {
  public:
    MessagesDialog() : CDialog(kMainDialog) {}
    // Filled before Run and shown in this order. Each box is modal, so the next one opens only
    // after the previous has been answered.
    std::vector<MessageRequest> requests;

  protected:
    void OnCommand(int id) override {
        if (id == kIdLoad) {
            for (const MessageRequest& r : requests)
                Host().MessageBox(r);
        }
        // Reached by every command, so a button other than Load ends the dialog without showing a
        // box.
        EndDialog(IDOK);
    }
};

TEST_F(Win32Window, AMessageBoxShowsTheSystemIconOfItsRequest) {
    // A screen reader hears the box as an alert of its kind: its role and description, and its
    // icon's name.
    const struct {
        Icon icon;
        LPCWSTR standard;
        std::optional<std::string> kind;
    } cases[] = {{Icon::Warning, IDI_WARNING, "警告"},
                 {Icon::Error, IDI_ERROR, "エラー"},
                 {Icon::Information, IDI_INFORMATION, "情報"},
                 {Icon::Question, IDI_QUESTION, "質問"},
                 {Icon::None, nullptr, std::nullopt}};
    const Telling telling;
    MessagesDialog dlg;
    std::vector<std::pair<std::string, Watcher::Step>> steps{
        {kMainCaption, [](HWND w) { ::PostMessageW(w, WM_COMMAND, kIdLoad, 0); }}};
    for (const auto& c : cases) {
        dlg.requests.push_back(
            {0, "icon " + std::to_string(static_cast<int>(c.icon)), Buttons::Ok, c.icon});
        steps.push_back(
            {"Utaba", [c, &telling](HWND box) {
                 EXPECT_EQ(IconOf(box), c.standard ? ::LoadIconW(nullptr, c.standard) : nullptr)
                     << MessageTextOf(box);
                 if (c.kind) {
                     EXPECT_TRUE(WaitUntil([&] { return telling.Last(box, P::Role).has_value(); }));
                     EXPECT_EQ(telling.Last(box, P::Role), std::to_string(ROLE_SYSTEM_ALERT));
                     EXPECT_EQ(telling.Last(box, P::Description), c.kind);
                     std::vector<std::optional<std::string>> icons;
                     for (HWND i = ::GetWindow(box, GW_CHILD); i; i = ::GetWindow(i, GW_HWNDNEXT)) {
                         if ((::GetWindowLongW(i, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                             ClassOf(i) == "Static")
                             icons.push_back(telling.Last(i, P::Name));
                     }
                     EXPECT_EQ(icons, (std::vector<std::optional<std::string>>{c.kind}));
                 } else {
                     EXPECT_EQ(telling.Last(box, P::Role), std::nullopt);
                 }
                 Answer(box, IDOK);
             }});
    }
    Watcher watcher(std::move(steps));
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDOK);
}

// A dialog on the main template: Write runs `onWrite` (a second press meanwhile only counts),
// Load ends the dialog.
class WorkDialog : public CDialog {
  public:
    WorkDialog() : CDialog(kMainDialog) {}
    std::function<void(DialogHost&)> onWrite;
    // Counts each press that reaches the handler, even those that start nothing, so a test can
    // tell whether input got through during the work.
    int writes = 0;

  protected:
    void OnCommand(int id) override {
        if (id == kIdLoad)
            EndDialog(IDOK);
        // The count is raised before onWrite runs. A press that arrives while the work is still
        // going on finds 2 or more and does not start it a second time.
        if (id == kIdWrite && ++writes == 1)
            onWrite(Host());
    }
};

TEST_F(Win32Window, ASlowWorkShowsItsProgressOverTheDisabledMainDialogAndNothingElseStarts) {
    WorkDialog dlg;
    std::atomic<bool> ran{false};
    // The work lasts until the watcher has seen its window (at most 10 s), however slowly the
    // machine runs the watcher.
    std::atomic<bool> released{false};
    dlg.onWrite = [&](DialogHost& host) {
        host.RunWithProgress("大きな歌.wav", [&] {
            for (int i = 0; i < 1000 && !released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ran = true;
        });
    };
    HWND main = nullptr;
    HWND focus = nullptr;
    Watcher watcher({
        {kMainCaption,
         [&](HWND w) {
             main = w;
             focus = GuiOf(w).hwndFocus;
             EXPECT_TRUE(focus);
             ::PostMessageW(w, WM_COMMAND, kIdWrite, 0);
         }},
        {"Utaba",
         [&](HWND progress) {
             EXPECT_EQ(::GetWindow(progress, GW_OWNER), main);
             EXPECT_FALSE(::IsWindowEnabled(main));
             // Its close box cancels; this work does not ask, and runs to its end.
             EXPECT_TRUE(::GetWindowLongW(progress, GWL_STYLE) & WS_SYSMENU);
             std::string text;
             bool bar = false;
             for (HWND c = ::GetWindow(progress, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                 if (ClassOf(c) == "Static")
                     text = TextOf(c);
                 bar = bar || (ClassOf(c) == "msctls_progress32" && ::IsWindowVisible(c));
             }
             EXPECT_EQ(text, "大きな歌.wav をコピーしています…");
             EXPECT_TRUE(bar);
             // The test's thread goes on dispatching messages, so its windows paint.
             DWORD_PTR unused = 0;
             EXPECT_TRUE(::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &unused));
             // The user's clicks, keys and closes meanwhile start nothing, now or later.
             ::PostMessageW(main, WM_COMMAND, kIdWrite, 0);
             ::PostMessageW(::GetDlgItem(main, kIdWrite), BM_CLICK, 0, 0);
             PressKey(::GetDlgItem(main, kIdIntro), VK_ESCAPE);
             ::PostMessageW(main, WM_CLOSE, 0, 0);
             ::PostMessageW(main, WM_SYSCOMMAND, kAboutCommand, 0);
             ::PostMessageW(progress, WM_CLOSE, 0, 0);
             ::PostMessageW(progress, WM_COMMAND, IDCANCEL, 0);
             std::this_thread::sleep_for(std::chrono::milliseconds(300));
             released = true;
             EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(progress); }));
             EXPECT_TRUE(ran);
             EXPECT_TRUE(::IsWindowEnabled(main));
             // The main dialog is the active window again, its focus where it was.
             EXPECT_EQ(GuiOf(main).hwndActive, main);
             EXPECT_EQ(GuiOf(main).hwndFocus, focus);
             ::PostMessageW(main, WM_COMMAND, kIdLoad, 0);
         }},
    });
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDOK);
    EXPECT_EQ(dlg.writes, 1);
}

// Top-level windows that the hooked thread creates.
std::atomic<int> g_windowsCreated{0};

// A CBT hook is called before a window is created, with the creation data behind lParam. Child
// windows are left out, since only a new top-level window would be visible to the user as such.
// The result of the next hook is passed on because a non-zero value would prevent the creation.
LRESULT CALLBACK CountCreations(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND &&
        !(reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->style & WS_CHILD))
        ++g_windowsCreated;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Each piece of work: whether it sleeps past the delay, and what it throws.
TEST_F(Win32Window, AQuickWorkShowsNoWindowAndWhatTheWorkThrowsComesBackToTheCaller) {
    struct Case {
        const char* name;
        bool slow;
        std::function<void()> work;
        std::function<void(DialogHost&, const std::function<void()>&)> expect;
    };
    auto run = [](DialogHost& host, const std::function<void()>& work) {
        host.RunWithProgress("x.wav", work);
    };
    const Case cases[] = {
        {"quick", false, [] {},
         [&](DialogHost& host, const std::function<void()>& work) {
             EXPECT_NO_THROW(run(host, work));
         }},
        {"quick file error", false, [] { throw FileError(FileErrorKind::DiskFull, "x"); },
         [&](DialogHost& host, const std::function<void()>& work) {
             EXPECT_THROW(run(host, work), FileError);
         }},
        {"quick anything", false, [] { throw 7; },
         [&](DialogHost& host, const std::function<void()>& work) {
             EXPECT_THROW(run(host, work), int);
         }},
        {"slow allocation failure", true,
         [] {
             std::this_thread::sleep_for(
                 std::chrono::milliseconds(win32::Win32DialogHost::kProgressDelayMs + 200));
             throw std::bad_alloc();
         },
         [&](DialogHost& host, const std::function<void()>& work) {
             EXPECT_THROW(run(host, work), std::bad_alloc);
         }},
    };
    WorkDialog dlg;
    dlg.onWrite = [&](DialogHost& host) {
        HWND main = static_cast<win32::Win32DialogHost&>(host).Window();
        HWND focus = ::GetFocus();
        ASSERT_TRUE(focus);
        HHOOK hook = ::SetWindowsHookExW(WH_CBT, CountCreations, nullptr, ::GetCurrentThreadId());
        ASSERT_TRUE(hook);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_windowsCreated = 0;
            c.expect(host, c.work);
            EXPECT_EQ(g_windowsCreated > 0, c.slow);
            EXPECT_TRUE(::IsWindowEnabled(main));
            EXPECT_EQ(::GetFocus(), focus);
        }
        ::UnhookWindowsHookEx(hook);
        host.EndDialog(IDOK);
    };
    Watcher watcher({{kMainCaption, [](HWND w) { ::PostMessageW(w, WM_COMMAND, kIdWrite, 0); }}});
    EXPECT_EQ(win32::Win32DialogHost::Run(dlg, nullptr), IDOK);
}

}  // namespace
}  // namespace utaba
