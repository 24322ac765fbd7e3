// The dialog host over Win32: a real dialog window built from the template tables, whose
// controls are read and set by number with the system's own calls and whose events reach the
// behaviour through CDialog (inside the command guard). Its modal services are in services.h,
// its work with progress in progress.h, what it tells screen readers in accessibility.h.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialog.h"
#include "platform/win32/progress.h"
#include "platform/win32/tooltips.h"
#include "toolkit/win32/win32_api.h"

namespace utaba::win32 {

class Win32DialogHost : public DialogHost {
  public:
    explicit Win32DialogHost(CDialog& dialog) : dialog_(dialog) {}
    ~Win32DialogHost() override;
    Win32DialogHost(const Win32DialogHost&) = delete;
    Win32DialogHost& operator=(const Win32DialogHost&) = delete;

    // Runs `dialog` modally over `owner` (none for the main dialog); returns its end result.
    // An exception that escaped a handler (a programming error) ends the dialog with -1 and is
    // thrown again here, never through the system's window procedures.
    static int Run(CDialog& dialog, HWND owner);

    HWND Window() const { return hwnd_; }

    std::string GetText(int id) override;
    void SetText(int id, const std::string& text) override;
    uint32_t GetInt(int id, bool isSigned) override;
    void SetInt(int id, int32_t value) override;
    void FocusAndSelectAll(int id) override;
    int GetCheck(int id) override;
    void SetCheck(int id, int state) override;
    void Enable(int id, bool on) override;
    bool IsEnabled(int id) override;
    int AddString(int id, const std::string& text) override;
    void SetCurSel(int id, int index) override;
    int GetCurSel(int id) override;
    int GetCount(int id) override;
    void ResetContent(int id) override;
    // The text is the control's accessible description at once, and its tooltip once the
    // pointer first rests on the window (tooltips.h).
    void SetDescription(int id, const std::string& text) override;
    void SetItemColour(int id, int index, std::optional<ColourRef> colour) override;
    bool AppendSystemMenuItem(const std::string& text, int command) override;
    void SetWindowIcon(int iconId) override;
    void EndDialog(int result) override;
    int MessageBox(const MessageRequest& request) override;
    std::optional<std::string> FileDialog(const FileDialogRequest& request) override;
    std::optional<ColourRef> ChooseColour(ColourRef initial) override;
    std::optional<std::string> ChooseFolder(const std::string& initialFolder) override;
    int RunModal(CDialog& child) override;
    // A dialog window of its own, owned by this one, without a loop of its own: the keys meant
    // for it reach its dialog manager through a message filter on the modal loop that runs
    // (KeysOfModeless, in the .cpp). Every modal service of either window disables the other
    // one meanwhile, as the system disables the service's owner.
    void OpenModeless(CDialog& child) override;
    bool IsOpen(const CDialog& child) override;
    // The work runs on a thread of its own while this thread goes on dispatching messages with
    // this window disabled; the progress window comes when the work is not done after
    // kProgressDelayMs, with the percentage and キャンセル (see progress.h).
    using DialogHost::RunWithProgress;
    void RunWithProgress(const std::string& text, const ProgressStep& work) override;

    static constexpr unsigned kProgressDelayMs = win32::kProgressDelayMs;

  private:
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    // Files dropped on the window go to the dialog, unless work runs or a modal window stands
    // over it.
    void OnDropFiles(WPARAM drop);  // an HDROP
    HWND Item(int id);
    // The windows of this host's family (the dialog that opened windows beside it, and those)
    // other than this one, disabled while a modal service of this one runs.
    class OthersDisabled;
    std::vector<HWND> Others() const;
    void PaintMinimised();
    void DrawEntry(const DRAWITEMSTRUCT& item);
    std::string EntryText(int id, int index);
    // Tells screen readers the shown entry of list `id` as its told text, or by its own text.
    void TellShownEntry(int id);

    CDialog& dialog_;
    HWND hwnd_ = nullptr;
    HICON icon_ = nullptr;
    std::exception_ptr escaped_;
    // Work runs in this window or one of its family: commands that reach it are dropped.
    bool ownBusy_ = false;
    bool* busy_ = &ownBusy_;
    // The host whose dialog opened this one beside it (none for a dialog run modally), and the
    // hosts of the dialogs opened beside this one; an ended one is dropped when the next opens.
    Win32DialogHost* opener_ = nullptr;
    std::vector<std::unique_ptr<Win32DialogHost>> modeless_;
    bool ended_ = false;  // a dialog beside another: EndDialog destroyed its window
    std::map<int, std::map<int, COLORREF>> swatches_;  // list, entry: the swatch's colour
    std::map<int, std::map<int, std::wstring>> told_;  // list, entry: as a screen reader hears it
    Tooltips tips_;
    std::map<int, HWND> items_;  // the dialog's items by number, listed when it starts
};

// Where an entry of a list shows its swatch: a square at its left, two pixels in.
RECT SwatchRect(const RECT& entry);

}  // namespace utaba::win32
