// A seam in the file class through which a test fails any chosen step of any file with any
// kind of error, and which records the steps that a command performs and the bytes it reads.
// Only tests and benchmarks use it; it costs one check per file operation otherwise.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/file.h"

namespace utaba {

enum class FileStep : int { Open, Read, Write, Seek, Close, Rename, Flush, Truncate };

const char* FileStepName(FileStep step);

struct FileStepRecord {
    FileStep step;
    std::string path;
    size_t bytes = 0;  // for a read: the bytes it gave
};

// The interface that the file class consults before each step. Returning a kind makes that step
// fail with it: an open then returns false, any other step throws FileError (a rename returns
// false).
class FileFaultInjector {
  public:
    virtual ~FileFaultInjector() = default;
    virtual std::optional<FileErrorKind> Before(FileStep step, const std::string& path) = 0;
    // After a read of `path` that gave `bytes` bytes.
    virtual void AfterRead(const std::string& path, size_t bytes) {
        (void)path;
        (void)bytes;
    }
};

// Installs `injector` for the lifetime of this object; the previous one comes back afterwards.
class ScopedFileFaults {
  public:
    explicit ScopedFileFaults(FileFaultInjector& injector);
    ~ScopedFileFaults();
    ScopedFileFaults(const ScopedFileFaults&) = delete;
    ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;

  private:
    FileFaultInjector* previous_;
};

// The common injector: fails the `nth` (1-based) step of kind `step` whose path contains
// `pathPart` (any path when empty), and records every step it sees.
class FileFault : public FileFaultInjector {
  public:
    FileFault() = default;  // fails nothing, only records
    FileFault(FileStep step, FileErrorKind kind, int nth = 1, std::string pathPart = {});
    std::optional<FileErrorKind> Before(FileStep step, const std::string& path) override;
    void AfterRead(const std::string& path, size_t bytes) override;

    const std::vector<FileStepRecord>& Steps() const { return steps_; }
    // The bytes that the reads of `path` gave, all together.
    size_t BytesRead(const std::string& path) const;
    bool Fired() const { return fired_; }
    // The step that was failed, once it was.
    const FileStepRecord& FiredStep() const { return firedStep_; }

  private:
    std::optional<FileStep> step_;
    FileErrorKind kind_ = FileErrorKind::Generic;
    int nth_ = 1;
    std::string pathPart_;
    int seen_ = 0;
    bool fired_ = false;
    FileStepRecord firedStep_{FileStep::Open, {}};
    std::vector<FileStepRecord> steps_;
};

namespace detail {
// The installed injector's verdict for a step; nothing when none is installed.
std::optional<FileErrorKind> CheckFileStep(FileStep step, const std::string& path);
// Tells the installed injector how many bytes a read gave.
void NoteFileRead(const std::string& path, size_t bytes);
}  // namespace detail

}  // namespace utaba
