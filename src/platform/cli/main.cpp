// utaba-card: the command-line front end.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/cli/card_tool.h"
#include "platform/cli/command_table.h"
#include "platform/cli/console.h"

namespace {

// Takes the global option --utf8 out of `args`, wherever it stands before a "--"; true when it
// was given. It says how the output is encoded, so no command sees it.
bool TakeUtf8Option(std::vector<std::string>& args) {
    const std::string flag = std::string("--") + utaba::cli::kUtf8Flag.name;
    const auto end = std::find(args.begin(), args.end(), "--");
    const auto kept = std::remove(args.begin(), end, flag);
    const bool given = kept != end;
    args.erase(kept, end);
    return given;
}

// Prepares the console for `args` (without --utf8 afterwards) and runs them.
int Run(std::vector<std::string> args) {
    using utaba::cli::Encoding;
    const bool utf8 = TakeUtf8Option(args) || utaba::cli::Utf8ByEnvironment();
    const Encoding encoding = utf8 ? Encoding::kUtf8 : Encoding::kCodePage;
    utaba::cli::PrepareConsole(encoding, encoding);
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
