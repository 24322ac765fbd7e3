#include "platform/cli/cli_ui.h"

#include <algorithm>

#include "platform/cli/card_tool.h"
#include "platform/cli/console.h"
#include "platform/cli/interruption.h"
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
    // Only a signal stops a copy here: the command then failed, and says why.
    if (message.id == kTextCopyCancelled) {
        UiMessage failed{kMsgSoundCopyFailed, {}, {}, message.cause};
        if (!failed.cause)
            failed.cause = Cause{};
        failed.cause->reason = InterruptibleStep::Reason();
        WriteErr(MessageLine(failed) + "\n");
        return;
    }
    WriteErr(MessageLine(message) + "\n");
}

namespace {

// The columns that `line` takes on a terminal: a character outside ASCII is taken as a wide one,
// as the Japanese texts are, so that clearing it may clear a little more than it took.
size_t Columns(const std::string& line) {
    size_t columns = 0;
    for (unsigned char c : line) {
        if (c < 0x80)
            ++columns;
        else if (c >= 0xC0)
            columns += 2;
    }
    return columns;
}

}  // namespace

void CliCommandUi::RunWithProgress(const std::string& text, const ProgressStep& work) {
    const bool terminal = ErrorIsTerminal();
    size_t columns = 0;  // of the line shown, 0 when none is
    int shownPercent = -1;
    const auto clear = [&] {
        if (columns > 0)
            WriteErr("\r" + std::string(columns, ' ') + "\r");
        columns = 0;
    };
    InterruptibleStep step;
    try {
        work([&](uint64_t done, uint64_t total) {
            if (terminal && total > 0) {
                const int percent = static_cast<int>(std::min(done, total) * 100 / total);
                if (percent != shownPercent) {
                    shownPercent = percent;
                    const std::string line = "utaba-card: " + MessageText(kTextCopying, text) +
                                             " " +
                                             MessageText(kTextPercent, std::to_string(percent));
                    WriteErr("\r" + line);
                    columns = std::max(columns, Columns(line));
                }
            }
            return !InterruptibleStep::Interrupted();
        });
    } catch (...) {
        clear();
        throw;
    }
    clear();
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
