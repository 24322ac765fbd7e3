// The dialog layer: a dialog is a behaviour object derived from CDialog, and a host that owns
// the real window (a front end's, or the scripted host of the tests). The behaviour reads and
// sets its controls by number through the host and asks it for the modal services.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_ui.h"
#include "res/messages.h"
#include "toolkit/colour.h"

namespace utaba {

// Results of dialogs and message boxes.
enum DialogResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// A message box as it is shown: the text number when it came from a table (0 otherwise), the
// final text, and the buttons and icon the user sees.
struct MessageRequest {
    int textId = 0;
    std::string text;
    res::Buttons buttons = res::Buttons::Ok;
    res::Icon icon = res::Icon::Warning;
};

// A file open or save dialog. `filter` is a list of description and pattern pairs, each item
// closed by "|" ("Sound (.wav)|*.WAV|Data|SONG_DATA.BIN|"). `initialPath` is a full path: the
// dialog opens in its folder with its name filled in. `defaultExt` (without ".") is added to a
// typed name that has none. The dialog shows no read-only box and never asks before an
// existing file is chosen.
struct FileDialogRequest {
    bool save = false;
    std::string defaultExt;
    std::string initialPath;
    std::string filter;
};

class CDialog;

// The window side of a dialog. Controls are named by their number; every call on a number that
// the dialog's template does not have is a programming error.
class DialogHost {
  public:
    virtual ~DialogHost() = default;

    // Edits.
    virtual std::string GetText(int id) = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    // The edit's text read as a decimal number (toolkit/numbers.h); 0 when it is not one.
    // `isSigned` allows a leading "-" and returns the value's 32-bit pattern.
    virtual uint32_t GetInt(int id, bool isSigned);
    // Shows `value` in decimal, with "-" when negative.
    virtual void SetInt(int id, int32_t value);
    // Puts the keyboard focus on control `id` and selects all of its text.
    virtual void FocusAndSelectAll(int id) = 0;

    // Check boxes and radio buttons: 0 clear, 1 checked. Setting a state raises no command and
    // does not clear the other buttons of a group.
    virtual int GetCheck(int id) = 0;
    virtual void SetCheck(int id, int state) = 0;

    // Any control. A disabled control takes no input and keeps its text and state.
    virtual void Enable(int id, bool on) = 0;
    virtual bool IsEnabled(int id) = 0;

    // Drop-down lists and list boxes: entries keep the order in which they were added; the
    // selection is -1 when nothing is selected; a selection set here raises no
    // selection-change event.
    virtual int AddString(int id, const std::string& text) = 0;  // returns the new index
    virtual void SetCurSel(int id, int index) = 0;
    virtual int GetCurSel(int id) = 0;
    virtual int GetCount(int id) = 0;
    // Removes every entry of list `id`; nothing is selected then.
    virtual void ResetContent(int id) = 0;
    // Shows a small swatch of `colour` beside entry `index` of list `id`, in the field and in
    // the opened list; nothing clears it. A front end that draws no swatches ignores it.
    virtual void SetItemColour(int /*id*/, int /*index*/, std::optional<ColourRef> /*colour*/) {}

    // Adds a separator and an entry with `text` and `command` to the window's system menu (on
    // platforms without one, to the menu that stands in for it). Choosing it delivers
    // CDialog::SystemCommand(command). Returns false when the window has no such menu.
    virtual bool AppendSystemMenuItem(const std::string& text, int command) = 0;

    // Gives control `id` a description beyond its name: shown as its tooltip and told by a
    // screen reader as its accessible description. An empty text takes it away.
    virtual void SetDescription(int /*id*/, const std::string& /*text*/) {}

    // Sets the window's large and small icon.
    virtual void SetWindowIcon(int iconId) = 0;

    // Ends the dialog's modal loop with `result`.
    virtual void EndDialog(int result) = 0;

    // Modal services over this window. Each blocks until the user answers.
    virtual int MessageBox(const MessageRequest& request) = 0;
    virtual std::optional<std::string> FileDialog(const FileDialogRequest& request) = 0;
    // A folder chooser opened on `initialFolder`: the chosen folder's full path, or nothing.
    virtual std::optional<std::string> ChooseFolder(const std::string& initialFolder) = 0;
    // Custom colours last as long as the program runs.
    virtual std::optional<ColourRef> ChooseColour(ColourRef initial) = 0;
    // Runs `child` modally with this window as its owner; returns its end result.
    virtual int RunModal(CDialog& child) = 0;
    // Opens `child` beside this window, owned by it, and returns at once: the user goes on in
    // both. It stays open until it ends itself (EndDialog) or this dialog ends, which closes it
    // first; a `child` that is open already is brought to the front with the keyboard focus
    // instead. While either window shows a modal window (a message box, a chooser, a progress
    // window), neither takes input. The default runs `child` modally.
    virtual void OpenModeless(CDialog& child) { RunModal(child); }
    // Whether `child`, opened by OpenModeless, is open now.
    virtual bool IsOpen(const CDialog& /*child*/) { return false; }

    // Runs `work` to its end. A front end shows a modal progress window with `text` over this
    // window once the work has taken longer than about half a second, with the percentage that
    // `work` tells its progress and a cancel button (Escape and the window's close box cancel
    // too): once cancelled, the progress returns false. It keeps its windows painted meanwhile
    // and lets nothing else start. `work` may run on another thread, so it touches no window;
    // an exception that it throws is thrown again here. The default runs `work` at once on this
    // thread and never cancels it.
    virtual void RunWithProgress(const std::string& text, const ProgressStep& work);
    // The same for work that does not tell how far it is.
    void RunWithProgress(const std::string& text, const std::function<void()>& work) {
        RunWithProgress(text, [&work](const StepProgress&) { work(); });
    }
};

// The behaviour side of a dialog on a numbered template.
class CDialog {
  public:
    explicit CDialog(int templateId) : templateId_(templateId) {}
    virtual ~CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    int TemplateId() const { return templateId_; }

    // Runs this dialog modally over `owner`'s window; returns its end result.
    int DoModal(CDialog& owner) { return owner.Host().RunModal(*this); }

    // --- Called by the host that shows this dialog. ---
    void Attach(DialogHost* host) { host_ = host; }
    DialogHost& Host();

    // Events. Each runs its handler inside the command guard: a file error or a failed
    // allocation ends the handler and shows the toolkit's message; the dialog stays open.
    // Returns what OnInitDialog returned (true: the host puts the focus on the first control
    // that can take it).
    bool InitDialog();
    // A click of a push button, radio button or check box, or the Enter key (command 1) and the
    // Escape key or close box (command 2).
    void Command(int id);
    // A change of a list's selection by the user.
    void SelectionChange(int id);
    // A command of the system menu.
    void SystemCommand(int command);
    // Files dropped on the window by the user, in the order the system gives them. A host
    // takes drops only for a dialog that AcceptsDroppedFiles.
    void DropFiles(const std::vector<std::string>& paths);
    virtual bool AcceptsDroppedFiles() const { return false; }

    // --- Services for the behaviour and the operations it calls. ---
    // Shows message `id` with the buttons and icon of the message table; returns the answer.
    int ShowMessage(int id);
    // The same with "%1" and "%2" replaced.
    int ShowMessage(int id, const std::string& arg1, const std::string& arg2 = {});

    // Control helpers over the host.
    int32_t GetDlgItemInt(int id) { return static_cast<int32_t>(Host().GetInt(id, true)); }
    uint32_t GetDlgItemUInt(int id) { return Host().GetInt(id, false); }
    void SetDlgItemInt(int id, int32_t value) { Host().SetInt(id, value); }

  protected:
    // Base behaviour: exchanges data into the controls and returns true.
    virtual bool OnInitDialog();
    // Base behaviour: exchanges and checks data out of the controls; ends with IDOK when the
    // checks pass, else leaves the dialog open.
    virtual void OnOK();
    // Base behaviour: ends with IDCANCEL without any exchange.
    virtual void OnCancel();
    // A command other than 1 and 2.
    virtual void OnCommand(int /*id*/) {}
    virtual void OnSelectionChange(int /*id*/) {}
    virtual void OnSysCommand(int /*command*/) {}
    virtual void OnDropFiles(const std::vector<std::string>& /*paths*/) {}
    // Moves data between fields and controls. `save` is true on the way out of the controls;
    // returning false there means a check failed (the check has shown its message).
    virtual bool DoDataExchange(bool /*save*/) { return true; }

    bool UpdateData(bool save) { return DoDataExchange(save); }
    void EndDialog(int result) { Host().EndDialog(result); }

  private:
    int templateId_;
    DialogHost* host_ = nullptr;
};

}  // namespace utaba
