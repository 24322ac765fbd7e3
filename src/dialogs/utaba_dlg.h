// The main dialog and the about box.
#pragma once

#include <memory>

#include "dialogs/dialog.h"
#include "dialogs/song_data.h"
#include "res/templates.h"

namespace utaba {

// The about box: the icon, the program's name and version, and OK. It changes nothing.
class CAboutDlg : public CDialog {
  public:
    CAboutDlg() : CDialog(res::kAboutDialog) {}
};

class CCardViewDlg;

// The main dialog: the whole tool is this one modal dialog, with the card view beside it.
class CUtabaDlg : public CDialog {
  public:
    // Creates the working state, which finds the settings file beside the executable.
    CUtabaDlg();
    ~CUtabaDlg() override;

    // The working state; none once the dialog was closed through Cancel.
    CSongData* State() { return state_.get(); }

    // A file dropped on the window is loaded as 読込み loads the file chosen in its dialog.
    bool AcceptsDroppedFiles() const override { return true; }

  protected:
    // The card view's and the about entry in the system menu, the window icon, then the
    // restored settings.
    bool OnInitDialog() override;
    // Enter reaches the hidden default button: the dialog ends with IDOK without saving.
    // (The base's OnOK, whose data exchange moves nothing.)
    // Close button, Escape, close box: saves the mode and count, then ends with IDCANCEL.
    void OnCancel() override;
    void OnCommand(int id) override;
    void OnSelectionChange(int id) override;
    // The about box (modal), or the card view: opened beside this dialog, or brought to the
    // front when it is open already.
    void OnSysCommand(int command) override;
    // One file: Load runs on it. Several files at once are not one choice of Load's dialog:
    // nothing is done with them.
    void OnDropFiles(const std::vector<std::string>& paths) override;

  private:
    void OnTempoChoice();
    void OnJukeboxSwitch();
    // The eye-colour list shows each palette colour beside its name, and beside 他 the colour
    // that the record or the colour chooser gave once 他 is the chosen entry.
    void ShowPaletteSwatches();
    void ShowOtherSwatch();
    // The loaded sound, or that none is loaded, as the tip and description of 読込み: the
    // button that loads it is where a user looks and a screen reader listens for it, and the
    // dialog's controls stay as they are.
    void TellLoadedSound();
    // What a Load or a dropped file changed: the other colour's swatch, the loaded sound told
    // by 読込み, and the open card view's sound line.
    void ShowLoaded();
    // The card view when it is open, else nullptr.
    CCardViewDlg* OpenCardView();

    std::unique_ptr<CSongData> state_;
    // The card view, made at its first opening and opened again from then on. It refers to
    // state_, so it goes first.
    std::unique_ptr<CCardViewDlg> view_;
};

}  // namespace utaba
