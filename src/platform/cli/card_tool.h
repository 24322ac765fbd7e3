// utaba-card: the command-line front end over the same core as the window. Each command runs
// the operations of the layers below with plain arguments, prints data on standard output and
// the messages of the window (its own texts) on standard error, and never asks: where the
// window would ask, a flag answers, or the command stops with kExitUnanswered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/colour.h"

namespace utaba::cli {

// Runs the command line `args` (without the program's name); returns the exit status. "--help"
// or "-h" among a command's arguments (before a "--") prints its help; its other arguments are
// parsed by its flags before it runs. A file error or a failed allocation ends the command with
// its message and kExitFailed.
int RunCardTool(const std::vector<std::string>& args);

class Options;

// The commands (platform/cli/command_table.h names them and their flags), each on its parsed
// command line.
int Inspect(const Options& options);
int Record(const Options& options);
int Jukebox(const Options& options);
int Splice(const Options& options);
int Restore(const Options& options);

// The help of `command` (the tool's own for "" or a name that is no command), as printed by
// --help: made from the command table.
std::string HelpText(const std::string& command);

// A file beside the utaba-card executable (the robot maker's files lie there, as beside Utaba).
std::string BesideTool(const std::string& name);
// VELM2/VELM_SONG.BIN, or VELM2/VELM_MULTI.BIN for the jukebox, beside the executable.
std::string SongProgramBesideTool(bool jukebox);

// An eye colour given as a palette name ("橙") or as R,G,B (each 0 to 255).
std::optional<ColourRef> ParseColour(const std::string& text);
// The colour's palette name, or R,G,B when it has none.
std::string ColourText(ColourRef colour);

// A file offset or address in hexadecimal: 0x2A000, -0x64.
std::string Hex(int64_t value);

// True when the file name of `path` is `name`, without regard to case.
bool IsNamed(const std::string& path, const char* name);

}  // namespace utaba::cli
