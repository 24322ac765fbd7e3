// What a command needs from the person who runs it, and nothing more: to be told a message, to
// answer one of the splice's questions, to choose a recognition number, and to wait for a long
// step. The dialogs implement it with message boxes and the picker; utaba-card on standard
// error, with flags for the answers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "program/splice.h"

namespace utaba {

// Why a step failed: the user's file it was about and the system's reason (or ours). The
// windows show only the message; the command-line tool adds these to the line.
struct Cause {
    std::string path;
    std::string reason;
    // The file is one of the robot maker's files that belong beside the executable.
    bool makerFile = false;
};

// Message `id` of the message table with "%1" and "%2" replaced, and for a failure its cause.
struct UiMessage {
    int id = 0;
    std::string arg1;
    std::string arg2;
    std::optional<Cause> cause;
};

class CommandUi {
  public:
    virtual ~CommandUi() = default;

    // Tells the person `message`.
    virtual void Say(const UiMessage& message) = 0;
    void Say(int id) { Say(UiMessage{id, {}, {}, std::nullopt}); }
    void Fail(int id, Cause cause) { Say(UiMessage{id, {}, {}, std::move(cause)}); }

    // Asks the splice's `question` for a program of `length` bytes and an old room of `room`:
    // the answer, or nothing when no answer can be had (the splice then stops unchanged).
    virtual std::optional<SpliceAnswer> Ask(SpliceQuestion question, int32_t length,
                                            int32_t room) = 0;

    // The recognition number whose program is replaced, offered from `initial`; nothing when
    // the person cancelled.
    virtual std::optional<int32_t> ChooseNumber(int32_t initial) = 0;

    // Tells the person of something that went wrong without stopping the command (a copy
    // that could not be kept). The windows show nothing for it.
    virtual void Warn(const std::string& /*text*/) {}

    // Runs `work`, a step that may take long (a sound copy); `text` names it. The default runs
    // it at once.
    virtual void RunWithProgress(const std::string& text, const std::function<void()>& work);
};

// The cause of a failure with `path`: the reason that the file layer noted last, or `fallback`
// when it noted none.
Cause CauseOf(const std::string& path, const std::string& fallback = "");

}  // namespace utaba
