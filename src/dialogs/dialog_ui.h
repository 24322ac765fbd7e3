// The commands' person behind a dialog: messages as message boxes over it, the splice's
// questions as message boxes with their buttons, the recognition number in the picker, a long
// step under the host's progress window. Causes of failures are not shown: the boxes keep the
// message table's texts.
#pragma once

#include "commands/command_ui.h"

namespace utaba {

class CDialog;
struct WordList;

class DialogCommandUi : public CommandUi {
  public:
    // `words` is the word list that the picker shows (read on its first opening).
    DialogCommandUi(CDialog& dialog, WordList& words) : dialog_(dialog), words_(words) {}

    using CommandUi::Say;
    void Say(const UiMessage& message) override;
    // kMsgDoesNotFit: OK appends. kMsgOverwriteOrAppend: Yes overwrites, No appends. Cancel or
    // the close box cancels.
    std::optional<SpliceAnswer> AskWhereToSplice(SpliceQuestion question, int32_t length,
                                                 int32_t room) override;
    std::optional<int32_t> ChooseRecognitionNumber(int32_t initial) override;
    void RunWithProgress(const std::string& text, const ProgressStep& work) override;

  private:
    CDialog& dialog_;
    WordList& words_;
};

}  // namespace utaba
