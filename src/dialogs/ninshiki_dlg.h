// The recognition word picker "音声認識語入力": the user picks a word, which fills in its
// number, or types a number; OK accepts a whole number from 1 to 472.
#pragma once

#include <cstdint>

#include "dialogs/dialog.h"
#include "recognition/recognition_number.h"
#include "recognition/word_list.h"
#include "res/templates.h"

namespace utaba {

class CNinshikiDlg : public CDialog {
  public:
    // `list` is the word list of the run (read from its file on the first opening); `number`
    // is the initial number.
    CNinshikiDlg(WordList* list, int32_t number)
        : CDialog(res::kPickerDialog), list(list), number(number) {}

    WordList* list;  // not owned
    int32_t number;  // the initial number; after OK the chosen one, 1 to 472

  protected:
    // Shows the number, fills the word list and selects the last word with that number.
    bool OnInitDialog() override;
    // A word chosen by the user puts its number into the number field when it is above 0.
    void OnSelectionChange(int id) override;
    // Exchanges `number` with edit kIdRecognitionNumber; on the way out it must be a whole number
    // in range.
    bool DoDataExchange(bool save) override;
};

// Loads `list` if it is not held, then fills list kIdWordList of `picker` with the words in file
// order and selects the last word whose number equals `number` (raising no selection event).
// When the file cannot be opened: disables list kIdWordList and shows kMsgWordFileFailed.
void ShowRecognitionWords(WordList& list, CDialog& picker, int32_t number);

}  // namespace utaba
