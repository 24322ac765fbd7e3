#include "toolkit/file_seam.h"

namespace utaba {
namespace {
FileFaultInjector* g_injector = nullptr;
}

const char* FileStepName(FileStep step) {
    switch (step) {
        case FileStep::Open:
            return "open";
        case FileStep::Read:
            return "read";
        case FileStep::Write:
            return "write";
        case FileStep::Seek:
            return "seek";
        case FileStep::Close:
            return "close";
        case FileStep::Rename:
            return "rename";
        case FileStep::Flush:
            return "flush";
        case FileStep::Truncate:
            return "truncate";
    }
    return "?";
}

ScopedFileFaults::ScopedFileFaults(FileFaultInjector& injector) : previous_(g_injector) {
    g_injector = &injector;
}

ScopedFileFaults::~ScopedFileFaults() {
    g_injector = previous_;
}

FileFault::FileFault(FileStep step, FileErrorKind kind, int nth, std::string pathPart)
    : step_(step), kind_(kind), nth_(nth), pathPart_(std::move(pathPart)) {}

std::optional<FileErrorKind> FileFault::Before(FileStep step, const std::string& path) {
    steps_.push_back({step, path});
    if (!step_ || step != *step_ || fired_)
        return std::nullopt;
    if (!pathPart_.empty() && path.find(pathPart_) == std::string::npos)
        return std::nullopt;
    if (++seen_ != nth_)
        return std::nullopt;
    fired_ = true;
    firedStep_ = {step, path};
    return kind_;
}

namespace detail {
std::optional<FileErrorKind> CheckFileStep(FileStep step, const std::string& path) {
    return g_injector ? g_injector->Before(step, path) : std::nullopt;
}
}  // namespace detail

}  // namespace utaba
