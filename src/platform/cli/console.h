// What utaba-card writes: data on standard output, messages on standard error, both UTF-8 (on a
// Windows console through the console's wide-character output, so that Japanese shows).
#pragma once

#include <string>
#include <string_view>

namespace utaba::cli {

// Exit statuses of utaba-card.
enum Exit : int {
    kExitOk = 0,          // done
    kExitFailed = 1,      // a step failed; its message is on standard error
    kExitUsage = 2,       // the command line is wrong
    kExitUnanswered = 3,  // a question of the splice was left open: nothing was changed
};

// Prepares the standard streams (binary on Windows, so a line ends in "\n" on both systems).
void PrepareConsole();

void WriteOut(std::string_view text);
void WriteErr(std::string_view text);

// One line on standard error: the text of message `id` with "%1" and "%2" replaced, its own
// line breaks joined, and control characters of the arguments (a path may hold a line break)
// shown as \xNN.
void Message(int id, const std::string& arg1 = {}, const std::string& arg2 = {});

// `text` with every control character shown as \xNN, on one line.
std::string OneLine(std::string_view text);

}  // namespace utaba::cli
