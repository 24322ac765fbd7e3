// The scripted host: a dialog host for tests. It keeps the controls of a template in memory,
// answers every modal request from queues that the test fills beforehand, and records every
// message box and file dialog, so that a command test reads like the user's story:
//
//     ScriptedHost host(kMainDialog);
//     CUtabaDlg dlg;
//     host.Open(dlg);
//     host.script().files.push("/card/SONG_DATA.BIN");
//     host.Click(kIdWrite);
//     EXPECT_EQ(host.script().MessageIds(), (std::vector<int>{104}));
//
// An OK-only message box is answered with OK. A modal request for which nothing is queued
// throws std::logic_error, so a test never hangs and an unexpected question
// fails it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialog.h"
#include "res/templates.h"

namespace utaba::testing {

class ScriptedHost;

// What a test queues and what it reads back; shared by a host and the hosts of the dialogs
// that it opens, so one record holds every message in the order the user saw them.
struct Script {
    std::deque<int> answers;                       // message box answers
    std::deque<std::optional<std::string>> files;  // file dialogs: a path, or cancel
    std::deque<std::optional<ColourRef>> colours;  // colour chooser: a colour, or cancel
    // Dialogs opened modally: each function acts as the user in the open dialog (after its
    // initialisation) and must end it, for example with host.Click(kIdOk).
    std::deque<std::function<void(ScriptedHost& host, CDialog& dialog)>> dialogs;

    std::vector<MessageRequest> messages;
    std::vector<FileDialogRequest> fileRequests;
    std::vector<ColourRef> colourRequests;
    std::vector<int> dialogsRun;  // template numbers of the dialogs run modally

    // The next picker of the recognition number: `look` sees it first (when given), then
    // `number` is typed into it and OK pressed.
    void Pick(int number, std::function<void(ScriptedHost& picker)> look = {});

    std::vector<int> MessageIds() const;
    void ClearRecord();
};

class ScriptedHost : public DialogHost {
  public:
    struct Control {
        const res::ControlTemplate* def = nullptr;
        std::string text;
        int check = 0;
        bool enabled = true;
        std::vector<std::string> items;
        int selection = -1;
        std::map<int, ColourRef> swatches;  // entry index: the colour shown beside it
    };

    explicit ScriptedHost(int templateId, std::shared_ptr<Script> script = nullptr);
    // The dialog keeps a pointer to this host; a test lets the host go first or not at all.
    ~ScriptedHost() override;

    // Attaches `dialog` and runs its initialisation, as a window does when it is created.
    void Open(CDialog& dialog);

    // --- The user. Each throws std::logic_error on a disabled or unknown control. ---
    void Type(int id, const std::string& text);
    // A push button is pressed; a radio button is checked (and the others of its group
    // cleared); a check box toggles. Then the dialog receives the command.
    void Click(int id);
    // Selects entry `index` of a list and tells the dialog.
    void Choose(int listId, int index);
    void PressEnter() { Deliver(IDOK); }  // the default button's command
    void PressEscape() { Deliver(IDCANCEL); }
    void CloseBox() { Deliver(IDCANCEL); }
    // Chooses the about entry of the system menu.
    void ChooseSystemMenu(int command);

    // --- What the test inspects. ---
    Script& script() { return *script_; }
    Control& control(int id);
    bool ended() const { return result_.has_value(); }
    int result() const { return result_.value_or(0); }
    int focus() const { return focus_; }
    bool allTextSelected() const { return allSelected_; }
    std::vector<std::pair<std::string, int>> systemMenu() const { return systemMenu_; }
    int windowIcon() const { return windowIcon_; }

    // --- DialogHost ---
    std::string GetText(int id) override;
    void SetText(int id, const std::string& text) override;
    void FocusAndSelectAll(int id) override;
    int GetCheck(int id) override;
    void SetCheck(int id, int state) override;
    void Enable(int id, bool on) override;
    bool IsEnabled(int id) override;
    int AddString(int id, const std::string& text) override;
    void SetCurSel(int id, int index) override;
    int GetCurSel(int id) override;
    int GetCount(int id) override;
    void SetItemColour(int id, int index, std::optional<ColourRef> colour) override;
    bool AppendSystemMenuItem(const std::string& text, int command) override;
    void SetWindowIcon(int iconId) override;
    void EndDialog(int result) override;
    int MessageBox(const MessageRequest& request) override;
    std::optional<std::string> FileDialog(const FileDialogRequest& request) override;
    std::optional<ColourRef> ChooseColour(ColourRef initial) override;
    int RunModal(CDialog& child) override;

  private:
    void Deliver(int command);
    Control& Usable(int id);

    const res::DialogTemplate& template_;
    std::shared_ptr<Script> script_;
    std::map<int, Control> controls_;
    CDialog* dialog_ = nullptr;
    std::optional<int> result_;
    int focus_ = 0;
    bool allSelected_ = false;
    std::vector<std::pair<std::string, int>> systemMenu_;
    int windowIcon_ = 0;
};

}  // namespace utaba::testing
