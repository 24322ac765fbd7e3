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

// Runs the command line `args` (without the program's name); returns the exit status. A file
// error or a failed allocation ends the command with its message and kExitFailed.
int RunCardTool(const std::vector<std::string>& args);

// The commands; `args` are the words after the command's name.
int Inspect(const std::vector<std::string>& args);
int Record(const std::vector<std::string>& args);
int Jukebox(const std::vector<std::string>& args);
int Splice(const std::vector<std::string>& args);
int Restore(const std::vector<std::string>& args);

// The help of `command` ("" for the tool's own), as printed by --help.
std::string HelpText(const std::string& command);
// True (and the help printed on standard output) when `args` asks for help.
bool PrintedHelp(const std::string& command, const std::vector<std::string>& args);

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
