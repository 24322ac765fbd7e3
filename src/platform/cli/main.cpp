// utaba-card: the command-line front end.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/cli/card_tool.h"
#include "platform/cli/console.h"

namespace {

// Takes the global option --utf8 out of `args`, wherever it stands before a "--"; true when it
// was given. It says how the output is encoded, so no command sees it.
bool TakeUtf8Option(std::vector<std::string>& args) {
    const auto end = std::find(args.begin(), args.end(), "--");
    const auto kept = std::remove(args.begin(), end, "--utf8");
    const bool given = kept != end;
    args.erase(kept, end);
    return given;
}

// True when the command writes JSON on standard output: inspect with --json before any "--".
bool WritesJson(const std::vector<std::string>& args) {
    if (args.empty() || args[0] != "inspect")
        return false;
    const auto end = std::find(args.begin() + 1, args.end(), "--");
    return std::find(args.begin() + 1, end, "--json") != end;
}

// Prepares the console for `args` (without --utf8 afterwards) and runs them. JSON is UTF-8 by
// its definition, whatever the console's code page.
int Run(std::vector<std::string> args) {
    using utaba::cli::Encoding;
    const bool utf8 = TakeUtf8Option(args) || utaba::cli::Utf8ByEnvironment();
    const Encoding messages = utf8 ? Encoding::kUtf8 : Encoding::kCodePage;
    utaba::cli::PrepareConsole(WritesJson(args) ? Encoding::kUtf8 : messages, messages);
    return utaba::cli::RunCardTool(args);
}

}  // namespace

#ifdef _WIN32
#include "toolkit/win32/win32_api.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(utaba::win32::Narrow(argv[i]));
    return Run(std::move(args));
}
#else
int main(int argc, char** argv) {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
