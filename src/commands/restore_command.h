// Putting a kept copy back: a file that a Write replaced or changed (the record, the count, a
// sound copy, STARTUP.BIN) returns whole from the folder of kept copies.
#pragma once

#include <string>

namespace utaba {

class CommandUi;

struct RestoreJob {
    std::string targetPath;    // the file to put back, a full path
    std::string copyPath;      // the kept copy, a full path
    std::string backupFolder;  // where the file that is replaced is kept first
};

// Replaces the whole of job.targetPath by the kept copy, after keeping the file it replaces (so
// that a restore can be undone). Refused, with nothing changed, when the copy is not there (the
// file-not-found error) or is a copy of a file of another name. When the file cannot be written:
// the Write command's failure message for that kind of file. True when put back.
bool RestoreKeptCopy(const RestoreJob& job, CommandUi& ui);

}  // namespace utaba
