// The manual page utaba-card.1 is written by hand; these tests hold it to the command table that
// the parser and the help are made from: each command's synopsis names exactly the flags of the
// command, and the page names no flag that the table does not have.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>

#include "platform/cli/command_table.h"
#include "support/temp_dir.h"

namespace utaba::cli {
namespace {

using FlagSet = std::set<std::string>;

// The flags that the roff text `text` names ("\-\-words" is --words), without "--".
FlagSet FlagsNamedIn(const std::string& text) {
    FlagSet flags;
    const std::string dashes = "\\-\\-";
    for (size_t at = text.find(dashes); at != std::string::npos; at = text.find(dashes, at)) {
        at += dashes.size();
        size_t end = at;
        while (end < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
            ++end;
        if (end > at)
            flags.insert(text.substr(at, end - at));
        at = end;
    }
    return flags;
}

FlagSet FlagsOf(std::span<const Flag> table) {
    FlagSet flags;
    for (const Flag& flag : table)
        flags.insert(flag.name);
    return flags;
}

std::string Listed(const FlagSet& flags) {
    std::string out;
    for (const std::string& flag : flags)
        out += " --" + flag;
    return out;
}

// The page as its parts: the text of each command's synopsis (both forms where it has two) and
// of its entry under COMMANDS, the OPTIONS section, and the whole page.
struct ManualPage {
    std::map<std::string, std::string> synopsis, entry;
    std::string options, whole;
};

ManualPage Read(const std::string& text) {
    ManualPage page;
    page.whole = text;
    std::istringstream lines(text);
    std::string line, section, command;
    std::string* into = nullptr;
    while (std::getline(lines, line)) {
        if (line.rfind(".SH ", 0) == 0) {
            section = line.substr(4);
            into = section == "OPTIONS" ? &page.options : nullptr;
            continue;
        }
        if (section == "SYNOPSIS") {
            if (line.rfind(".B utaba-card ", 0) == 0) {
                std::istringstream words(line.substr(14));
                words >> command;
                into = &page.synopsis[command];
            } else if (line == ".br") {
                into = nullptr;
            }
        } else if (section == "COMMANDS") {
            if (line == ".TP") {
                into = nullptr;
                continue;
            }
            if (!into && line.rfind(".BI \"", 0) == 0) {
                std::istringstream words(line.substr(5));
                words >> command;
                into = &page.entry[command];
            }
        }
        if (into)
            *into += line + "\n";
    }
    return page;
}

// What the page says wrongly of the table, one line for each fault; empty when it agrees.
std::string Disagreements(const ManualPage& page) {
    std::string faults;
    const auto fault = [&](const std::string& text) { faults += text + "\n"; };
    FlagSet known = FlagsOf(Tool().flags);
    for (const CommandEntry& command : Commands()) {
        const FlagSet table = FlagsOf(command.flags);
        known.insert(table.begin(), table.end());
        const auto synopsis = page.synopsis.find(command.name);
        if (synopsis == page.synopsis.end()) {
            fault(std::string("no synopsis of ") + command.name);
            continue;
        }
        const FlagSet named = FlagsNamedIn(synopsis->second);
        FlagSet lacks, extra;
        for (const std::string& flag : table)
            if (!named.count(flag))
                lacks.insert(flag);
        for (const std::string& flag : named)
            if (!table.count(flag))
                extra.insert(flag);
        if (!lacks.empty())
            fault(std::string("the synopsis of ") + command.name + " lacks" + Listed(lacks));
        if (!extra.empty())
            fault(std::string("the synopsis of ") + command.name + " has" + Listed(extra));
        const auto entry = page.entry.find(command.name);
        if (entry == page.entry.end()) {
            fault(std::string("no entry for ") + command.name + " under COMMANDS");
            continue;
        }
        FlagSet foreign;
        for (const std::string& flag : FlagsNamedIn(entry->second))
            if (!table.count(flag))
                foreign.insert(flag);
        if (!foreign.empty())
            fault(std::string("the entry of ") + command.name + " names" + Listed(foreign));
    }
    for (const auto& [name, text] : page.synopsis)
        if (!FindCommand(name))
            fault("a synopsis of " + name + ", which is no command");
    if (FlagsNamedIn(page.options) != FlagsOf(Tool().flags))
        fault("OPTIONS names" + Listed(FlagsNamedIn(page.options)) + ", the tool's flags are" +
              Listed(FlagsOf(Tool().flags)));
    FlagSet unknown;
    for (const std::string& flag : FlagsNamedIn(page.whole))
        if (!known.count(flag))
            unknown.insert(flag);
    if (!unknown.empty())
        fault("the page names" + Listed(unknown) + ", which no command has");
    return faults;
}

TEST(ManualPage, NamesTheFlagsOfTheCommandTableAndNoOther) {
    const std::string text = testing::ReadText(UTABA_CARD_MANUAL);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(Disagreements(Read(text)), "");
}

// The check bites: a flag taken out of a synopsis, one put into it, one named in an entry that
// its command lacks, and a flag that no command has.
TEST(ManualPage, ACheckThatSaysWhereThePageAndTheTableDiffer) {
    const std::string text = testing::ReadText(UTABA_CARD_MANUAL);
    const auto planted = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        const size_t at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            changed.replace(at, from.size(), to);
        return Disagreements(Read(changed));
    };
    EXPECT_EQ(planted(".RB [ \\-\\-json ]\n", ""), "the synopsis of inspect lacks --json\n");
    EXPECT_EQ(planted(".RB [ \\-\\-start\n", ".RB [ \\-\\-first\n"),
              "the synopsis of jukebox lacks --start\nthe synopsis of jukebox has --first\n"
              "the page names --first, which no command has\n");
    EXPECT_EQ(planted("default 1) with", "default 1, or \\-\\-count) with"),
              "the entry of jukebox names --count\n");
    EXPECT_EQ(planted(".B \\-\\-utf8\n", ".B \\-\\-utf16\n"),
              "OPTIONS names --utf16, the tool's flags are --utf8\n"
              "the page names --utf16, which no command has\n");
}

}  // namespace
}  // namespace utaba::cli
