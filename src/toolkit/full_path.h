// Paths as a command line gives them: made absolute, and told apart as folders.
#pragma once

#include <cstddef>
#include <string>

namespace utaba {

// `path` as a full path: relative to the current folder when it is not one already, "." and ".."
// resolved by name (links are not followed), the system's separator throughout.
std::string FullPathOf(const std::string& path);

// True when `path` names a folder (following links).
bool IsFolder(const std::string& path);

// The root of the volume that `path` (a full path, there or not) is on: its mount point on
// POSIX (the uppermost folder above it on the same device), its drive or share on Windows
// (E:\ for E:\SONG_DATA.BIN). Empty when it cannot be told. A caller that needs only what
// lies below the first `within` characters of `path` gives `within`: on POSIX the walk up the
// folders then ends at the first folder of the path that is no longer than that, which comes
// back in place of a root at or above it (each folder looked at is one call).
std::string VolumeRootOf(const std::string& path, size_t within = 0);

}  // namespace utaba
