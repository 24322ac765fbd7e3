// The command line of a utaba-card command: positional arguments and spelled-out options
// ("--name value" or "--name=value"; "--" ends the options), read by the flags that the command
// declares (platform/cli/command_table.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace utaba::cli {

// Where a flag stands on its command's usage line.
enum class InUsage {
    Optional,      // a group of its own: [--flag V]
    Required,      // a group of its own that must be given: (--flag V | ...)
    OrPrevious,    // an alternative to the flag before, in its group: [--a | --b]
    WithPrevious,  // given together with the flag before, in its group: [--a --b N]
};

// One flag of a command, as the parser, the help and the manual page's test read it.
struct Flag {
    const char* name;   // without the leading "--"
    const char* value;  // what the help calls its value ("N", "FILE"); nullptr: it takes none
    const char* help;   // the help's text, its lines joined by "\n"
    InUsage usage = InUsage::Optional;

    bool TakesValue() const { return value != nullptr; }
};

class Options {
  public:
    // Parses `args` (the words after the command's name) by the flags of `command`. Nothing
    // after a usage message on standard error: an unknown option, a missing value, an option
    // given twice.
    static std::optional<Options> Parse(const std::string& command,
                                        const std::vector<std::string>& args,
                                        std::span<const Flag> flags);

    const std::string& Command() const { return command_; }
    const std::vector<std::string>& Positional() const { return positional_; }
    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    // The value of option `name`; empty when it was not given.
    std::string Value(const std::string& name) const;

  private:
    std::string command_;
    std::vector<std::string> positional_;
    std::map<std::string, std::string> values_;
};

// A usage error of `command`: "utaba-card COMMAND: TEXT" and a pointer to the command's help on
// standard error. Returns kExitUsage.
int UsageError(const std::string& command, const std::string& text);
// The same for the command whose options these are.
inline int UsageError(const Options& options, const std::string& text) {
    return UsageError(options.Command(), text);
}

// A whole decimal number from `min` to `max` (digits only, no sign, no blanks); nothing
// otherwise.
std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t min, uint32_t max);

}  // namespace utaba::cli
