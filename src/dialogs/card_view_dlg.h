// The card view "カードの内容": what a card's folder holds (the facts that utaba-card inspect
// prints, one row each), the kept copies of the file of the chosen row with their restore, and
// the loaded sound. It opens beside the main dialog from the menu that holds the about entry,
// on the folder of the last record written or loaded, and stays open while the user goes on
// there: each Write reads the card again.
#pragma once

#include <string>
#include <vector>

#include "dialogs/dialog.h"
#include "res/templates.h"
#include "toolkit/kept_copies.h"

namespace utaba {

class CSongData;
struct CardFacts;

// One row of the card view's list: its text and the card's file it is about (empty for a row
// about no single file).
struct CardRow {
    std::string text;
    std::string file;
};

// The rows in which the card view shows `card`, the facts of folder `folder`.
std::vector<CardRow> CardRows(const CardFacts& card, const std::string& folder);

// The loaded sound as the card view and the tip of 読込み tell it: its name and length, or
// that none is loaded.
std::string LoadedSoundText(const CSongData& state);

// A length in tenths of a second as seconds with one decimal: 305 gives "30.5".
std::string SecondsText(uint64_t tenths);

class CCardViewDlg : public CDialog {
  public:
    // `state` is the run's working state (not owned): its dataPath names the folder first
    // shown, its settings file the remembered one, the folder beside the executable the kept
    // copies.
    explicit CCardViewDlg(CSongData& state) : CDialog(res::kCardViewDialog), state_(state) {}

    // The folder shown, and the file whose kept copies are listed (empty: none).
    const std::string& Folder() const { return folder_; }
    const std::string& ChosenFile() const { return chosenFile_; }

    // After a Write of the main dialog to `path` (a record or STARTUP.BIN, written or not): the
    // folder is read again. While the view shows the folder that it took from the last record,
    // it follows the Write to the folder of `path`; a folder chosen in the view stays.
    void CardWritten(const std::string& path);
    // After a Load of the main dialog: the loaded sound shown anew.
    void SoundLoaded();

  protected:
    // The loaded sound, the folder of the last record, its contents.
    bool OnInitDialog() override;
    // Enter or 再表示: the folder in the edit is read again.
    void OnOK() override;
    void OnCommand(int id) override;
    void OnSelectionChange(int id) override;

  private:
    // Reads the folder in the edit and shows its rows, keeping the chosen file's row chosen.
    void ShowCard();
    // The same for folder_.
    void ShowFolder();
    // Lists the kept copies of the chosen row's file.
    void ShowCopies();
    void Browse();
    void Restore();
    std::string KeptCopiesFolder() const;

    CSongData& state_;
    std::string folder_;
    std::string followed_;  // the folder of the last record, which the view follows
    std::string chosenFile_;
    std::vector<CardRow> rows_;
    std::vector<KeptCopy> copies_;  // as listed in kIdCardCopies
};

}  // namespace utaba
