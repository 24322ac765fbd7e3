// utaba-card: the command-line front end.
#include <string>
#include <vector>

#include "platform/cli/card_tool.h"
#include "platform/cli/console.h"

#ifdef _WIN32
#include "toolkit/win32/win32_api.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(utaba::win32::Narrow(argv[i]));
    utaba::cli::PrepareConsole();
    return utaba::cli::RunCardTool(args);
}
#else
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    utaba::cli::PrepareConsole();
    return utaba::cli::RunCardTool(args);
}
#endif
