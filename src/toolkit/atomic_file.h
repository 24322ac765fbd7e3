// Replacing a whole file so that a failure, a kill or a pulled card never leaves it half
// written: the new content goes to a new file beside the target, is flushed to the storage
// device, and then replaces the target in one rename, after which the folder is flushed too.
// Until the rename the target keeps its old content; after it, the whole new one.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "toolkit/file.h"

namespace utaba {

// One replacement of a target file, from Begin to Commit. The new file is removed again when
// the object goes away before Commit has renamed it.
class CReplacement {
  public:
    CReplacement() = default;
    ~CReplacement();
    CReplacement(const CReplacement&) = delete;
    CReplacement& operator=(const CReplacement&) = delete;

    // Prepares to replace `target`. A symbolic link at `target` is followed to the file that it
    // names (a dangling or looping one is refused); anything else that is not a regular file is
    // refused. New files of ours that a killed run left beside the target are removed, and a
    // new file is created beside it exclusively (never through a link). A failure, with its
    // reason, when any of this fails, with nothing changed.
    FileResult Begin(const std::string& target);

    // The same for a `target` that the caller has just found missing in a listing of its
    // folder in which it also removed the new files of ours: the new file is created at once,
    // with no look at the target or the folder first.
    FileResult BeginNew(const std::string& target);

    // The new file, open for writing. A caller may close it and let the system write the
    // file under NewPath(); Commit opens it again to flush it.
    CFile& File() { return file_; }
    const std::string& NewPath() const { return newPath_; }
    // The file that is replaced (a link at the chosen name already resolved).
    const std::string& Target() const { return target_; }

    // Sets the check that Prepare makes of the flushed new file at NewPath(), read back past
    // the cache (toolkit/read_back.h): true when it holds what was meant.
    void SetReadBack(std::function<bool(const std::string& newPath)> check) {
        readBack_ = std::move(check);
    }

    // Flushes and closes the new file and reads it back with the check of SetReadBack, so that
    // the whole new content is on the storage device under the new file's name while the
    // target keeps its old one. A failure with the reason kNotKeptReason when the check found
    // other bytes: the new file is then removed. Throws FileError with the target's path when a
    // step fails; the new file is then removed.
    [[nodiscard]] FileResult Prepare();

    // Prepares the new file unless Prepare did already, then renames it over the target and
    // flushes the folder. Prepare's failure, with the target as it was, when the read-back found
    // other bytes. Throws FileError with the target's path when a step fails; the new file is then
    // removed and the target is as it was (unless the rename itself happened and then reported
    // an error: then the target holds the whole new content).
    [[nodiscard]] FileResult Commit();

    // Commit without the flush of the folder: for a caller that renames several new files of
    // one folder and then flushes it once (FlushFolder). Until then the rename may not be on
    // the storage device.
    [[nodiscard]] FileResult CommitLeavingFolderUnflushed();

    // Throws `error` again with the target's path in place of the new file's, after removing
    // the new file: for a caller whose writes to File() failed.
    [[noreturn]] void Fail(const FileError& error);

    // Closes and removes the new file, if there is one; the target stays as it was.
    void Discard();

  private:
    // Creates the new file beside target_, exclusively.
    FileResult CreateNewFile();

    CFile file_;
    std::string target_;
    std::string newPath_;
    std::function<bool(const std::string&)> readBack_;
    bool prepared_ = false;
    bool committed_ = false;
};

// Replaces the whole content of `path` with `bytes` through a CReplacement, read back before it
// takes the target's place. A failure, with its reason, when the new file cannot be made or the
// storage device did not keep its bytes (the outcome of a file that cannot be opened; nothing
// changed). Throws FileError with `path` when a later step fails; `path` then keeps its old
// content.
FileResult ReplaceFileContents(const std::string& path, std::span<const uint8_t> bytes);

// True when `name` is a new file that a CReplacement of a file called `targetName` makes.
bool IsReplacementOf(const std::string& name, const std::string& targetName);

}  // namespace utaba
