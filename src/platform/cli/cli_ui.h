// The commands' person on the command line: messages on standard error, one line each, with
// the file and the system's reason after a failure; the splice's questions answered by flags
// or, without one, printed and left open; the recognition number given on the command line.
#pragma once

#include <optional>
#include <string>

#include "commands/command_ui.h"

namespace utaba::cli {

class CliCommandUi : public CommandUi {
  public:
    // The answers that the flags give: --overwrite answers kMsgOverwriteOrAppend with Yes,
    // --append answers kMsgOverwriteOrAppend with No and kMsgDoesNotFit with OK.
    struct Answers {
        bool overwrite = false;
        bool append = false;
    };
    CliCommandUi() = default;
    CliCommandUi(int32_t number, Answers answers) : number_(number), answers_(answers) {}

    using CommandUi::Say;
    void Say(const UiMessage& message) override;
    std::optional<SpliceAnswer> AskWhereToSplice(SpliceQuestion question, int32_t length,
                                                 int32_t room) override;
    std::optional<int32_t> ChooseRecognitionNumber(int32_t initial) override;
    // "utaba-card: warning: TEXT" on standard error.
    void Warn(const UiMessage& warning) override;
    // Runs `work` with Ctrl-C and SIGTERM stopping it (interruption.h); on a terminal one line
    // of standard error tells how far it is ("… をコピーしています… 45 %"), rewritten in place
    // and cleared at the end.
    void RunWithProgress(const std::string& text, const ProgressStep& work) override;

  private:
    std::optional<int32_t> number_;
    Answers answers_;
};

// The line of `message` as the command-line tool writes it (without its line end): the text,
// its own line breaks joined, and for a failure ": PATH: REASON", with a second line saying
// where the robot maker's files belong when the file is one of them and is not there.
std::string MessageLine(const UiMessage& message);

}  // namespace utaba::cli
