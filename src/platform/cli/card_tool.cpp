#include "platform/cli/card_tool.h"

#include <cstdio>
#include <new>

#include "commands/file_error_text.h"
#include "platform/cli/command_table.h"
#include "platform/cli/console.h"
#include "platform/cli/options.h"
#include "program/song_program.h"
#include "res/messages.h"
#include "songdata/song_settings.h"
#include "toolkit/app_paths.h"
#include "toolkit/text.h"

namespace utaba::cli {
namespace {

// True when `args` asks for help: "--help" or "-h" before a "--".
bool AsksForHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

}  // namespace

int RunCardTool(const std::vector<std::string>& args) {
    if (args.empty()) {
        WriteErr(HelpText(""));
        return kExitUsage;
    }
    const std::string& name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        WriteOut(HelpText(args.size() > 1 && name == "help" ? args[1] : ""));
        return kExitOk;
    }
    if (name == "--version") {
        WriteOut("utaba-card " UTABA_VERSION "\n");
        return kExitOk;
    }
    const CommandEntry* command = FindCommand(name);
    if (!command) {
        WriteErr("utaba-card: unknown command '" + OneLine(name) + "'\n");
        WriteErr("Try 'utaba-card --help'.\n");
        return kExitUsage;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (AsksForHelp(rest)) {
        WriteOut(HelpText(name));
        return kExitOk;
    }
    try {
        std::optional<Options> options = Options::Parse(name, rest, command->flags);
        if (!options)
            return kExitUsage;
        return command->run(*options);
    } catch (const FileError& error) {
        WriteErr(OneLine(FileErrorText(error)) + "\n");
    } catch (const std::bad_alloc&) {
        Message(res::kMsgOutOfMemory);
    }
    return kExitFailed;
}

std::string BesideTool(const std::string& name) {
    return JoinPath(ExecutableFolder(), name);
}

std::string SongProgramBesideTool(bool jukebox) {
    return SongProgramPathIn(ExecutableFolder(), jukebox);
}

std::optional<ColourRef> ParseColour(const std::string& text) {
    if (std::optional<ColourRef> named = PaletteColourNamed(text))
        return named;
    uint32_t parts[3];
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        size_t end = text.find(',', at);
        // The first two parts must end at a comma and the third must not, so 1,2 and 1,2,3,4 are
        // both refused.
        if ((k < 2) != (end != std::string::npos))
            return std::nullopt;
        const std::string part = text.substr(at, end == std::string::npos ? end : end - at);
        // At most three digits and nothing else get through to stoul, so it cannot throw; 256 to
        // 999 are refused after it.
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        parts[k] = static_cast<uint32_t>(std::stoul(part));
        if (parts[k] > 255)
            return std::nullopt;
        at = end + 1;
    }
    return MakeColour(static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]),
                      static_cast<uint8_t>(parts[2]));
}

std::string ColourText(ColourRef colour) {
    const int entry = PaletteEntryOf(colour);
    if (entry != kOtherColourEntry)
        return std::string(EyePalette[entry].name);
    return std::to_string(RedOf(colour)) + "," + std::to_string(GreenOf(colour)) + "," +
           std::to_string(BlueOf(colour));
}

std::string Hex(int64_t value) {
    // The longest result, a minus sign, 0x, 16 digits and the terminator, takes 20 bytes.
    char text[24];
    // The sign is printed apart from the magnitude, so -100 gives -0x64 and not its 64-bit two's
    // complement.
    std::snprintf(text, sizeof text, value < 0 ? "-0x%llX" : "0x%llX",
                  static_cast<unsigned long long>(value < 0 ? -value : value));
    return text;
}

bool IsNamed(const std::string& path, const char* name) {
    return EqualsNoCase(FileNameOf(path), name);
}

}  // namespace utaba::cli
