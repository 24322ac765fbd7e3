// What a command needs from the person who runs it, and nothing more: to be told a message or a
// warning, to answer one of the splice's questions, to choose a recognition number, and to wait
// for a long step. The dialogs implement it with message boxes and the picker (DialogCommandUi);
// utaba-card on standard error, with flags for the answers (CliCommandUi).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "program/splice_question.h"

namespace utaba {

// Why a step failed: the user's file it was about and the system's reason (or ours). The
// windows show only the message; the command-line tool adds these to the line.
struct Cause {
    std::string path;
    std::string reason;
    // The file is one of the robot maker's files that belong beside the executable.
    bool makerFile = false;
};

// Text `id` of res/messages.h (the message table, or a text of our own) with "%1" and "%2"
// replaced, and for a failure its cause.
struct UiMessage {
    int id = 0;
    std::string arg1;
    std::string arg2;
    std::optional<Cause> cause;
};

// Told by a long step how far it is: `done` of `total` bytes. Returns false once the person has
// asked to stop the step, which then stops as soon as it can. It may be called on any thread.
using StepProgress = std::function<bool(uint64_t done, uint64_t total)>;
// A long step, telling `progress` how far it is.
using ProgressStep = std::function<void(const StepProgress& progress)>;

class CommandUi {
  public:
    virtual ~CommandUi() = default;

    // Tells the person `message`.
    virtual void Say(const UiMessage& message) = 0;
    void Say(int id) { Say(UiMessage{id, {}, {}, std::nullopt}); }
    void Fail(int id, Cause cause) { Say(UiMessage{id, {}, {}, std::move(cause)}); }

    // Tells the person of something that went wrong without stopping the command (a copy that
    // could not be kept): a text of res/messages.h, as Say's. The windows show nothing for it.
    virtual void Warn(const UiMessage& /*warning*/) {}

    // Asks where the splice puts a program of `length` bytes, whose old program has a room of
    // `room` (`question` says what can be chosen): the answer, or nothing when no answer can be
    // had (the splice then stops unchanged).
    virtual std::optional<SpliceAnswer> AskWhereToSplice(SpliceQuestion question, int32_t length,
                                                         int32_t room) = 0;

    // The recognition number whose program is replaced, offered from `initial`; nothing when
    // the person cancelled.
    virtual std::optional<int32_t> ChooseRecognitionNumber(int32_t initial) = 0;

    // Runs `work`, a step that may take long (a sound copy); `text` names it. `work` tells the
    // progress it is given how far it is, and stops when that returns false: the person asked
    // to stop it. The default runs it at once and never stops it.
    virtual void RunWithProgress(const std::string& text, const ProgressStep& work);
};

// The warning that no copy of `path` could be kept in `folder` before it was changed.
UiMessage NoCopyKept(const std::string& path, const std::string& folder);

}  // namespace utaba
