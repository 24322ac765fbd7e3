// utaba-card's commands, declared once: each command's name, arguments, description and flags,
// each flag with its help. The parser reads a command's flags from here, the help of --help is
// made from here, and a test holds the manual page (utaba-card.1) to the same flags.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/cli/options.h"

namespace utaba::cli {

struct CommandEntry {
    const char* name;
    const char* arguments;        // the positional arguments as the usage line names them
    const char* otherUsage;       // a second form of the command line after the name; nullptr: none
    const char* summary;          // its line in the tool's help
    const char* description;      // the paragraphs of its help, each line ending in "\n"
    std::span<const Flag> flags;  // in the order of the usage line and of the help
    // Runs the command on its parsed command line; returns the exit status.
    int (*run)(const Options& options);
};

// --utf8, given before or after the command: how the output is encoded, so no command sees it.
inline constexpr Flag kUtf8Flag{
    "utf8", nullptr,
    "standard output and standard error in UTF-8 on Windows too, also to a file\n"
    "or a pipe (before or after the command; no effect on Linux)"};

// utaba-card itself: what its help says around the list of commands, and its own flags.
struct ToolSpec {
    const char* description;
    std::span<const Flag> flags;
    const char* notes;
};

const ToolSpec& Tool();
std::span<const CommandEntry> Commands();
// The command named `name`; nullptr when there is none.
const CommandEntry* FindCommand(std::string_view name);

}  // namespace utaba::cli
