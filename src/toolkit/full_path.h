// Paths as a command line gives them: made absolute, and told apart as folders.
#pragma once

#include <string>

namespace utaba {

// `path` as a full path: relative to the current folder when it is not one already, "." and ".."
// resolved by name (links are not followed), the system's separator throughout.
std::string FullPathOf(const std::string& path);

// True when `path` names a folder (following links).
bool IsFolder(const std::string& path);

}  // namespace utaba
