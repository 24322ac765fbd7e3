/*
 * Keeps one process-wide pointer to the current injector and routes file steps to it:
 * CheckFileStep asks it before a step, NoteFileRead reports the byte count afterwards. FileFault
 * logs the steps it is asked about and fails at most one of them. Scopes must end in reverse order
 * of their start, since each puts back the pointer it found.
 */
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
    // Logged before the filters, so the failed step is in the list too and AfterRead finds its
    // read at the back.
    steps_.push_back({step, path});
    if (!step_ || step != *step_ || fired_)
        return std::nullopt;
    if (!pathPart_.empty() && path.find(pathPart_) == std::string::npos)
        return std::nullopt;
    // Only steps that passed the filters count: with nth_ 2 the first match makes seen_ 1 and
    // passes, the second makes it 2 and fails.
    if (++seen_ != nth_)
        return std::nullopt;
    fired_ = true;
    firedStep_ = {step, path};
    return kind_;
}

void FileFault::AfterRead(const std::string& path, size_t bytes) {
    // The read's own step is the last one recorded.
    if (!steps_.empty() && steps_.back().step == FileStep::Read && steps_.back().path == path)
        steps_.back().bytes = bytes;
}

size_t FileFault::BytesRead(const std::string& path) const {
    size_t total = 0;
    for (const FileStepRecord& record : steps_) {
        // Compares the whole path, whereas Before accepts a part of it.
        if (record.step == FileStep::Read && record.path == path)
            total += record.bytes;
    }
    return total;
}

namespace detail {
std::optional<FileErrorKind> CheckFileStep(FileStep step, const std::string& path) {
    return g_injector ? g_injector->Before(step, path) : std::nullopt;
}

void NoteFileRead(const std::string& path, size_t bytes) {
    if (g_injector)
        g_injector->AfterRead(path, bytes);
}
}  // namespace detail

}  // namespace utaba
