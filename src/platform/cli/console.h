// What utaba-card writes: data on standard output, messages on standard error. On Linux both are
// UTF-8. On Windows a console gets wide characters (readable whatever its code page); a file or
// a pipe gets the console's output code page (the ANSI code page when there is no console), so
// that `type`, `more`, `findstr` and `for /f` read it, or UTF-8 where asked for.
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

// How text goes to a stream that is a file or a pipe on Windows: in the code page of the console
// (the default), or as UTF-8 (--utf8, UTABA_CARD_UTF8=1, the JSON of inspect). Linux ignores it:
// every stream is UTF-8 there.
enum class Encoding { kCodePage, kUtf8 };

// Prepares the standard streams: binary on Windows, so a line ends in "\n" on both systems, and
// `out` and `err` as the encodings of standard output and standard error.
void PrepareConsole(Encoding out = Encoding::kCodePage, Encoding err = Encoding::kCodePage);

// From now on standard output is UTF-8 whatever the console's code page: for JSON, which is
// UTF-8 by its definition.
void WriteOutAsUtf8();

// True when the environment asks for UTF-8 output: UTABA_CARD_UTF8=1.
bool Utf8ByEnvironment();

void WriteOut(std::string_view text);
void WriteErr(std::string_view text);

// The text of message `id` on one line: "%1" and "%2" replaced, its own line breaks joined,
// and control characters of the arguments (a path may hold a line break) shown as \xNN.
std::string MessageText(int id, const std::string& arg1 = {}, const std::string& arg2 = {});

// MessageText(id, arg1, arg2) as one line on standard error.
void Message(int id, const std::string& arg1 = {}, const std::string& arg2 = {});

// `text` with every control character shown as \xNN, on one line.
std::string OneLine(std::string_view text);

}  // namespace utaba::cli
