// The Qt host of a dialog: owns the real window built from the dialog's template, forwards the
// user's events to the behaviour (CDialog) and serves its calls on controls and modal services.
#pragma once

#include <QIcon>
#include <memory>
#include <optional>
#include <vector>

#include "dialogs/dialog.h"
#include "platform/qt/template_window.h"

namespace utaba::qt {

// The swatch of a list entry: a square `side` pixels wide filled with `colour`, framed.
QIcon SwatchIcon(ColourRef colour, int side, qreal ratio);

class QtDialogHost : public DialogHost {
  public:
    // Builds the window of `dialog`'s template, owned by `owner` (nullptr for the main dialog),
    // and attaches the behaviour to this host. `busy` is the flag of the windows whose input
    // stops while work runs in any of them (none: the window's own).
    QtDialogHost(CDialog& dialog, QWidget* owner, std::shared_ptr<bool> busy = nullptr);
    ~QtDialogHost() override;
    QtDialogHost(const QtDialogHost&) = delete;
    QtDialogHost& operator=(const QtDialogHost&) = delete;

    // Runs the dialog modally: initialisation, initial focus, centred, shown; returns the result
    // that EndDialog gave (or that a command gave during initialisation).
    int Exec();
    // The same first steps without a modal loop: the window is shown and the call returns.
    // Tests drive a window opened this way; EndDialog hides it.
    void Open();

    TemplateWindow& Window() { return *window_; }
    bool Ended() const { return result_.has_value(); }
    int Result() const { return result_.value_or(0); }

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
    void ResetContent(int id) override;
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
    // A window of its own beside this one, shown without a modal loop. Modal windows over
    // either are application-modal (QDialog::exec), and work with progress stops the input of
    // every window, so both wait for them alike.
    void OpenModeless(CDialog& child) override;
    bool IsOpen(const CDialog& child) override;
    // Runs `work` on a thread of its own while this window keeps painting but takes no input;
    // after half a second a modal progress window names `text`, with the percentage and
    // キャンセル (progress_window.h).
    using DialogHost::RunWithProgress;
    void RunWithProgress(const std::string& text, const ProgressStep& work) override;

    // How long work runs before the progress window shows.
    static constexpr int kProgressDelayMs = 500;

  private:
    void Prepare();
    QWidget& Widget(int id);
    template <class T>
    T& As(int id);

    CDialog& dialog_;
    std::unique_ptr<TemplateWindow> window_;
    // Work runs in this window or one beside it: the window's events are not delivered.
    std::shared_ptr<bool> busy_;
    // The windows opened beside this one (their windows are children of window_, so they go
    // first); an ended one is dropped when the next opens.
    std::vector<std::unique_ptr<QtDialogHost>> modeless_;
    std::optional<int> result_;
    QtDialogHost* opener_ = nullptr;  // the host whose OpenModeless opened this one
};

}  // namespace utaba::qt
