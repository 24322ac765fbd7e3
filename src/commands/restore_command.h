// Putting a kept copy back: a file that a Write replaced or changed (the record, the count, a
// sound copy, STARTUP.BIN) returns whole from the folder of kept copies.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/kept_copies.h"

namespace utaba {

class CommandUi;

// The kept copies that a restore can put back.
struct KeptCopyList {
    std::vector<KeptCopy> copies;  // newest first
    // The folder of kept copies is there but cannot be read: the system's reason. A folder that
    // is not there holds no copies.
    std::optional<std::string> unreadable;
};

// The copies in `keptCopiesFolder` of the file at `targetPath`, or of every file when it is empty.
KeptCopyList ListKeptCopies(const std::string& keptCopiesFolder, const std::string& targetPath);

struct RestoreJob {
    std::string targetPath;        // the file to put back, a full path
    std::string copyPath;          // the kept copy, a full path
    std::string keptCopiesFolder;  // where the file that is replaced is kept first
};

// Replaces the whole of job.targetPath by the kept copy, after keeping the file it replaces (so
// that a restore can be undone). Refused, with nothing changed, when the copy is not there (the
// file-not-found error) or is a copy of a file of another name. When the file cannot be written:
// the Write command's failure message for that kind of file. True when put back.
bool RestoreKeptCopy(const RestoreJob& job, CommandUi& ui);

}  // namespace utaba
