#include "platform/cli/cli_ui.h"

#include "platform/cli/card_tool.h"
#include "platform/cli/console.h"
#include "res/messages.h"
#include "toolkit/app_paths.h"
#include "toolkit/file.h"
#include "toolkit/text.h"

namespace utaba::cli {

using namespace res;

std::string MessageLine(const UiMessage& message) {
    std::string line = MessageText(message.id, message.arg1, message.arg2);
    if (!message.cause)
        return line;
    const Cause& cause = *message.cause;
    if (!cause.path.empty())
        line += ": " + OneLine(cause.path);
    if (!cause.reason.empty())
        line += ": " + OneLine(cause.reason);
    // Only a maker's file that is not there is told where it belongs: one that is there but
    // cannot be read is in its place already.
    if (cause.makerFile && KindOfPath(cause.path) == PathKind::Missing)
        line +=
            "\nutaba-card: the robot maker's files (VELM2/VELM_SONG.BIN, VELM2/VELM_MULTI.BIN, " +
            std::string("Ninshiki.csv) belong in the folder of utaba-card: ") +
            OneLine(ExecutableFolder());
    return line;
}

void CliCommandUi::Say(const UiMessage& message) {
    WriteErr(MessageLine(message) + "\n");
}

std::optional<SpliceAnswer> CliCommandUi::AskWhereToSplice(SpliceQuestion question, int32_t length,
                                                           int32_t room) {
    if (question == SpliceQuestion::DoesNotFit) {
        if (answers_.append)
            return SpliceAnswer::Append;
        Say(UiMessage{kMsgDoesNotFit, std::to_string(length), std::to_string(room), {}});
        return std::nullopt;
    }
    if (answers_.overwrite)
        return SpliceAnswer::Overwrite;
    if (answers_.append)
        return SpliceAnswer::Append;
    Say(kMsgOverwriteOrAppend);
    return std::nullopt;
}

void CliCommandUi::Warn(const UiMessage& warning) {
    WriteErr("utaba-card: warning: " + MessageLine(warning) + "\n");
}

std::optional<int32_t> CliCommandUi::ChooseRecognitionNumber(int32_t /*initial*/) {
    return number_;
}

}  // namespace utaba::cli
