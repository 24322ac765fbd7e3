#include "platform/cli/options.h"

#include "platform/cli/console.h"

namespace utaba::cli {

std::optional<Options> Options::Parse(const std::string& command,
                                      const std::vector<std::string>& args,
                                      std::span<const Flag> flags) {
    Options options;
    options.command_ = command;
    bool onlyPositional = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyPositional || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (!onlyPositional && arg.size() > 1 && arg[0] == '-') {
                UsageError(command, "unknown option '" + arg + "'");
                return std::nullopt;
            }
            options.positional_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyPositional = true;
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const Flag* flag = nullptr;
        for (const Flag& f : flags) {
            if (name == f.name)
                flag = &f;
        }
        if (!flag) {
            UsageError(command, "unknown option '--" + name + "'");
            return std::nullopt;
        }
        if (options.Has(name)) {
            UsageError(command, "--" + name + " is given twice");
            return std::nullopt;
        }
        std::string value;
        if (flag->TakesValue()) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                UsageError(command, "--" + name + " needs a value");
                return std::nullopt;
            }
        } else if (equals != std::string::npos) {
            UsageError(command, "--" + name + " takes no value");
            return std::nullopt;
        }
        options.values_[name] = value;
    }
    return options;
}

std::string Options::Value(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::string() : it->second;
}

int UsageError(const std::string& command, const std::string& text) {
    WriteErr("utaba-card " + command + ": " + OneLine(text) + "\n");
    WriteErr("Try 'utaba-card " + command + " --help'.\n");
    return kExitUsage;
}

std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t min, uint32_t max) {
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum. Longer texts are
    // refused even if the extra digits are leading zeros.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value < min || value > max)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

}  // namespace utaba::cli
