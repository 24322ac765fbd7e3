// The command line of a utaba-card command: positional arguments and spelled-out options
// ("--name value" or "--name=value"; "--" ends the options).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace utaba::cli {

struct FlagRule {
    const char* name;  // without the leading "--"
    bool takesValue;
};

class Options {
  public:
    // Parses `args` (the words after the command's name) for `command`. Nothing after a usage
    // message on standard error: an unknown option, a missing value, an option given twice.
    static std::optional<Options> Parse(const std::string& command,
                                        const std::vector<std::string>& args,
                                        std::span<const FlagRule> rules);

    const std::vector<std::string>& Positional() const { return positional_; }
    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    // The value of option `name`; empty when it was not given.
    std::string Value(const std::string& name) const;

  private:
    std::vector<std::string> positional_;
    std::map<std::string, std::string> values_;
};

// A usage error of `command`: "utaba-card COMMAND: TEXT" and a pointer to the command's help on
// standard error. Returns kExitUsage.
int UsageError(const std::string& command, const std::string& text);

// A whole decimal number from `min` to `max` (digits only, no sign, no blanks); nothing
// otherwise.
std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t min, uint32_t max);

}  // namespace utaba::cli
