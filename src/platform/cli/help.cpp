// The help of utaba-card and of each command, made from the command table.
#include <algorithm>
#include <vector>

#include "platform/cli/card_tool.h"
#include "platform/cli/command_table.h"

namespace utaba::cli {
namespace {

// The usage lines are broken before this many characters.
constexpr size_t kUsageWidth = 88;

std::string FlagLabel(const Flag& flag) {
    std::string label = std::string("--") + flag.name;
    if (flag.TakesValue())
        label += std::string(" ") + flag.value;
    return label;
}

// `text` with `indent` spaces before every line but the first.
std::string Indented(const std::string& text, size_t indent) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n')
            out.append(indent, ' ');
    }
    return out;
}

// "  LABEL   HELP" for each entry, the helps in one column.
std::string Columns(const std::vector<std::pair<std::string, std::string>>& entries) {
    size_t width = 0;
    for (const auto& entry : entries)
        width = std::max(width, entry.first.size());
    std::string out;
    for (const auto& [label, help] : entries)
        out += "  " + label + std::string(width + 2 - label.size(), ' ') +
               Indented(help, width + 4) + "\n";
    return out;
}

std::string FlagList(std::span<const Flag> flags) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Flag& flag : flags)
        entries.emplace_back(FlagLabel(flag), flag.help);
    return Columns(entries);
}

// "Usage: utaba-card NAME ARGUMENTS [--flag V] (--a | --b) ...", broken into lines that go on
// under the arguments.
std::string UsageText(const CommandEntry& command) {
    std::vector<std::string> terms;
    if (*command.arguments)
        terms.push_back(command.arguments);
    for (const Flag& flag : command.flags) {
        const std::string label = FlagLabel(flag);
        switch (flag.usage) {
            case InUsage::Optional:
                terms.push_back("[" + label + "]");
                break;
            case InUsage::Required:
                terms.push_back("(" + label + ")");
                break;
            case InUsage::OrPrevious:
                terms.back().insert(terms.back().size() - 1, " | " + label);
                break;
            case InUsage::WithPrevious:
                terms.back().insert(terms.back().size() - 1, " " + label);
                break;
        }
    }
    const std::string head = std::string("Usage: utaba-card ") + command.name;
    std::string out = head;
    size_t column = head.size();
    for (size_t k = 0; k < terms.size(); ++k) {
        if (k > 0 && column + 1 + terms[k].size() > kUsageWidth) {
            out += "\n" + std::string(head.size(), ' ');
            column = head.size();
        }
        out += " " + terms[k];
        column += 1 + terms[k].size();
    }
    out += "\n";
    if (command.otherUsage)
        out += std::string("       utaba-card ") + command.name + " " + command.otherUsage + "\n";
    return out;
}

std::string CommandHelp(const CommandEntry& command) {
    return UsageText(command) + "\n" + command.description + "\nOptions:\n" +
           FlagList(command.flags);
}

std::string ToolHelp() {
    const ToolSpec& tool = Tool();
    std::vector<std::pair<std::string, std::string>> commands;
    for (const CommandEntry& command : Commands())
        commands.emplace_back(std::string(command.name) + " " + command.arguments, command.summary);
    return "Usage: utaba-card COMMAND [ARGUMENTS...]\n\n" + std::string(tool.description) +
           "\nCommands:\n" + Columns(commands) + "\nOptions:\n" + FlagList(tool.flags) + "\n" +
           tool.notes;
}

}  // namespace

std::string HelpText(const std::string& command) {
    const CommandEntry* entry = FindCommand(command);
    return entry ? CommandHelp(*entry) : ToolHelp();
}

}  // namespace utaba::cli
