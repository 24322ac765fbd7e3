// The recognition word picker "音声認識語入力": the user picks a word, which fills in its
// number, or types a number; OK accepts a whole number from 1 to 472.
#pragma once

#include <cstdint>

#include "res/templates.h"
#include "toolkit/dialog.h"

namespace utaba {

class CSongData;

constexpr int32_t kMinRecognitionNumber = 1;
constexpr int32_t kMaxRecognitionNumber = 472;

class CNinshikiDlg : public CDialog {
  public:
    // `state` holds the word list (read on the first opening); `number` is the initial number.
    CNinshikiDlg(CSongData* state, int32_t number)
        : CDialog(res::kPickerDialog), state(state), number(number) {}

    CSongData* state;  // not owned
    int32_t number;    // the initial number; after OK the chosen one, 1 to 472

  protected:
    // Shows the number, fills the word list and selects the last word with that number.
    bool OnInitDialog() override;
    // A word chosen by the user puts its number into the number field when it is above 0.
    void OnSelectionChange(int id) override;
    // Exchanges `number` with edit 1009; on the way out it must be a whole number in range.
    bool DoDataExchange(bool save) override;
};

}  // namespace utaba
