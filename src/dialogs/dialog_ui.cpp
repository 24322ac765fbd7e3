/*
 * Turns what a running command has to tell or ask into modal windows over one dialog, and maps the
 * button pressed back to the command's own answer values. The command waits in each call, so it
 * can act on the answer at once. The dialog and the word list are held by reference and must
 * outlive this object.
 */
#include "dialogs/dialog_ui.h"

#include "dialogs/dialog.h"
#include "dialogs/ninshiki_dlg.h"

namespace utaba {

using namespace res;

void DialogCommandUi::Say(const UiMessage& message) {
    if (message.arg1.empty() && message.arg2.empty())
        dialog_.ShowMessage(message.id);
    else
        dialog_.ShowMessage(message.id, message.arg1, message.arg2);
}

std::optional<SpliceAnswer> DialogCommandUi::AskWhereToSplice(SpliceQuestion question,
                                                              int32_t length, int32_t room) {
    // Numbers are shown in decimal, "-" in front of a negative one.
    if (question == SpliceQuestion::DoesNotFit) {
        const int answer =
            dialog_.ShowMessage(kMsgDoesNotFit, std::to_string(length), std::to_string(room));
        return answer == IDOK ? SpliceAnswer::Append : SpliceAnswer::Cancel;
    }
    switch (dialog_.ShowMessage(kMsgOverwriteOrAppend)) {
        case IDYES:
            return SpliceAnswer::Overwrite;
        case IDNO:
            return SpliceAnswer::Append;
        default:
            return SpliceAnswer::Cancel;
    }
}

std::optional<int32_t> DialogCommandUi::ChooseRecognitionNumber(int32_t initial) {
    CNinshikiDlg picker(&words_, initial);
    // The picker's own exchange has checked the range before it ends with IDOK; any other result
    // gives no number.
    if (picker.DoModal(dialog_) != IDOK)
        return std::nullopt;
    return picker.number;
}

void DialogCommandUi::RunWithProgress(const std::string& text, const ProgressStep& work) {
    dialog_.Host().RunWithProgress(text, work);
}

}  // namespace utaba
