/*
 * Lets the user choose a recognition number by word or by typing. The number edit is what counts:
 * picking a word only fills it, and the data exchange on OK checks it and stores it in `number`.
 */
#include "dialogs/ninshiki_dlg.h"

#include "dialogs/ddx.h"
#include "res/messages.h"

namespace utaba {

bool CNinshikiDlg::OnInitDialog() {
    // The base call puts the number into its edit, so it shows even when the word file then fails
    // to load.
    CDialog::OnInitDialog();
    ShowRecognitionWords(*list, *this, number);
    return true;
}

void CNinshikiDlg::OnSelectionChange(int id) {
    if (id != res::kIdWordList)
        return;
    // Entries were added in file order, so the list index is also the index into `words`.
    int index = Host().GetCurSel(res::kIdWordList);
    if (index < 0 || !list->Held() || index >= list->wordCount)
        return;
    const int16_t wordNumber = list->words[index].number;
    if (wordNumber > 0)
        SetDlgItemInt(res::kIdRecognitionNumber, wordNumber);
}

bool CNinshikiDlg::DoDataExchange(bool save) {
    return ExchangeIntInRange(*this, save, res::kIdRecognitionNumber, number, kMinRecognitionNumber,
                              kMaxRecognitionNumber);
}

void ShowRecognitionWords(WordList& list, CDialog& picker, int32_t number) {
    DialogHost& host = picker.Host();
    if (!LoadRecognitionWords(list)) {
        host.Enable(res::kIdWordList, false);
        picker.ShowMessage(res::kMsgWordFileFailed);
        return;
    }
    for (int32_t i = 0; i < list.wordCount; ++i)
        host.AddString(res::kIdWordList, list.words[i].text);
    const int32_t preselect = LastWordNumbered(list, number);
    if (preselect >= 0)
        host.SetCurSel(res::kIdWordList, preselect);
}

}  // namespace utaba
