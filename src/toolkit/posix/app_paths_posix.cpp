/*
 * Reads the running program's path from the /proc/self/exe link; an empty string means that this
 * failed.
 */
#include <unistd.h>
#include <climits>

#include <string>
#include <vector>

namespace utaba {

std::string SystemExecutablePath() {
    std::vector<char> buf(PATH_MAX + 1);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        // readlink cuts a long target silently, so a completely filled buffer counts as too small.
        if (static_cast<size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

}  // namespace utaba
