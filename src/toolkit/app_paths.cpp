/*
 * Derives the application's name and folder from one executable path, which is looked up once and
 * kept, unless a non-empty override takes its place.
 */
#include "toolkit/app_paths.h"

#include "toolkit/text.h"

namespace utaba {

std::string SystemExecutablePath();  // per platform

namespace {
std::string& Override() {
    static std::string path;
    return path;
}
}  // namespace

std::string ExecutablePath() {
    if (!Override().empty())
        return Override();
    // Looked up on the first call without an override, then reused.
    static const std::string path = SystemExecutablePath();
    return path;
}

std::string ApplicationName() {
    return WithoutExtension(FileNameOf(ExecutablePath()));
}

std::string ExecutableFolder() {
    return FolderOf(ExecutablePath());
}

void OverrideExecutablePath(const std::string& path) {
    Override() = path;
}

}  // namespace utaba
