// The application's name and the paths that the toolkit forms at start-up from the full path of
// the running executable.
#pragma once

#include <string>

namespace utaba {

// Full path of the running executable (on Linux /proc/self/exe, links resolved).
std::string ExecutablePath();

// The executable's file name without its extension: the caption of every message box.
std::string ApplicationName();

// The folder of the running executable: Utaba's own folder, which holds the settings file, the
// kept copies and the robot maker's files (a portable program keeps them beside itself).
std::string ExecutableFolder();

// Makes the functions above answer as if the executable were `path` (empty: the real one
// again). For tests, which place a pretend executable in a folder of their own.
void OverrideExecutablePath(const std::string& path);

}  // namespace utaba
