/*
 * Makes paths absolute and tests for folders, giving plain results on failure.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "toolkit/full_path.h"

namespace utaba {

std::string FullPathOf(const std::string& path) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error)
        return path;
    // Works on text alone: "/a/../b" becomes "/b" even if "/a" is a link.
    return full.lexically_normal().string();
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a folder counts.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace utaba
