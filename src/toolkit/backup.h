// Kept copies of a file that a command is about to change in place, so that the user can go
// back to it. The copies live in one folder, named by the time they were made, a short hash of
// the full path of the file they copy and its file name:
//   20261222-071502-123-1a2b3c4d-STARTUP.BIN
// No two copies in the folder share a time, so the names sort in the order the copies were
// made. Only the newest copies are kept (kMaxBackupCopies, kMaxBackupBytes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/file.h"

namespace utaba {

// The folder keeps its newest copies: at most kMaxBackupCopies of them, together at most
// kMaxBackupBytes. The copy just made is always kept, however large.
constexpr size_t kMaxBackupCopies = 50;
constexpr uint64_t kMaxBackupBytes = uint64_t{512} << 20;

struct BackupCopy {
    std::string path;      // full path of the copy
    std::string fileName;  // the copied file's name (STARTUP.BIN)
    std::string time;      // when it was made: "2026-12-22 07:15:02.123" (local time)
};

// Copies the whole content of `source`, an open file that is read from its start, into
// `folder` (made when missing) under a new name for `sourcePath`; flushed to the storage device
// before this returns. Returns the copy's path, or nothing when the copy could not be made; no
// error is thrown for the copy, and `source` is left at its start. A failed read of `source`
// throws FileError with its path.
std::optional<std::string> KeepBackupCopy(CFile& source, const std::string& sourcePath,
                                          const std::string& folder);

// The same for a file that is not open: opened for reading for the copy. Nothing when it
// cannot be opened or copied.
std::optional<std::string> KeepBackupCopy(const std::string& sourcePath, const std::string& folder);

// Keeps the newest copies of `folder`: the newest always, then as many as fit `maxCopies` and
// `maxBytes` together; removes the older ones and the new files of copies that a killed run
// left unfinished. KeepBackupCopy runs it with kMaxBackupCopies and kMaxBackupBytes.
void PruneBackupCopies(const std::string& folder, size_t maxCopies, uint64_t maxBytes);

// The copies in `folder` of the file at `sourcePath`, newest first.
std::vector<BackupCopy> ListBackupCopies(const std::string& folder, const std::string& sourcePath);

// The copies in `folder` of the file at `sourcePath` (of every file when it is empty), newest
// first, into `copies`. False when the folder is there but cannot be read; the reason is then
// noted (toolkit/failure_reason.h). A folder that is not there holds no copies.
bool ReadBackupCopies(const std::string& folder, const std::string& sourcePath,
                      std::vector<BackupCopy>& copies);

// The name of the file that the kept copy named `copyName` copies ("STARTUP.BIN" for
// "20261222-071502-123-1a2b3c4d-STARTUP.BIN"); nothing when the name is not a kept copy's.
std::optional<std::string> CopiedFileName(const std::string& copyName);

// The name part that tells the copies of `sourcePath` from those of other files: 8 hex digits.
std::string BackupSourceTag(const std::string& sourcePath);

}  // namespace utaba
