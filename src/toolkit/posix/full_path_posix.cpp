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

std::string VolumeRootOf(const std::string& path, size_t within) {
    // The folder above `folder`: "/" for "/media".
    const auto parentOf = [](const std::string& folder) {
        const size_t slash = folder.find_last_of('/');
        return slash == 0 || slash == std::string::npos ? std::string("/")
                                                        : folder.substr(0, slash);
    };
    if (path.empty() || path[0] != '/')
        return {};
    // A folder no longer than `within` stands for any root at or above it.
    const auto farEnough = [within](const std::string& folder) {
        return within > 0 && folder.size() <= within;
    };
    // The nearest folder of the path that is there.
    std::string folder = path;
    struct stat st {};
    while (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (folder == "/")
            return {};
        folder = parentOf(folder);
        if (farEnough(folder))
            return folder;
    }
    // Up while the parent is on the same device.
    while (folder != "/" && !farEnough(folder)) {
        const std::string parent = parentOf(folder);
        struct stat up {};
        if (::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev)
            break;
        folder = parent;
    }
    return folder;
}

}  // namespace utaba
