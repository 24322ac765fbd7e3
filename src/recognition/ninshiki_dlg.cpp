#include "recognition/ninshiki_dlg.h"

#include "app/song_data.h"
#include "recognition/word_list.h"
#include "toolkit/ddx.h"

namespace utaba {

bool CNinshikiDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ShowRecognitionWords(*state, *this, number);
    return true;
}

void CNinshikiDlg::OnSelectionChange(int id) {
    if (id != res::kIdWordList)
        return;
    int index = Host().GetCurSel(res::kIdWordList);
    if (index < 0 || !state->words || index >= state->wordCount)
        return;
    const int16_t wordNumber = state->words[index].number;
    if (wordNumber > 0)
        SetDlgItemInt(res::kIdRecognitionNumber, wordNumber);
}

bool CNinshikiDlg::DoDataExchange(bool save) {
    return ExchangeIntInRange(*this, save, res::kIdRecognitionNumber, number, kMinRecognitionNumber,
                              kMaxRecognitionNumber);
}

}  // namespace utaba
