#include "commands/restore_command.h"

#include <vector>

#include "commands/command_ui.h"
#include "program/song_program.h"
#include "res/messages.h"
#include "songdata/card_files.h"
#include "toolkit/atomic_file.h"
#include "toolkit/backup.h"
#include "toolkit/failure_reason.h"
#include "toolkit/file.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;

// The whole content of `path`; nothing when it cannot be opened. A failed read throws.
std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::Mode::Read))
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(file.SeekToEnd()));
    file.Seek(0);
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    file.Close();
    return bytes;
}

// The message of a failed write of `path`, as the Write command says it for that file.
int WriteFailedMessage(const std::string& path) {
    const std::string name = FileNameOf(path);
    if (EqualsNoCase(name, kMainProgramName))
        return kMsgProgramOpenFailed;
    if (EqualsNoCase(name, kSongCountName))
        return kMsgJukeboxWriteFailed;
    if (EqualsNoCase(ExtensionOf(name), ".wav"))
        return kMsgSoundCopyFailed;
    return kMsgWriteFailed;
}

}  // namespace

KeptCopyList ListKeptCopies(const std::string& backupFolder, const std::string& targetPath) {
    KeptCopyList list;
    ClearFailureReason();
    if (!ReadBackupCopies(backupFolder, targetPath, list.copies))
        list.unreadable = LastFailureReason();
    return list;
}

bool RestoreKeptCopy(const RestoreJob& job, CommandUi& ui) {
    ClearFailureReason();
    std::optional<std::vector<uint8_t>> bytes = ReadWhole(job.copyPath);
    if (!bytes) {
        ui.Say(UiMessage{kMsgFileErrorBase + static_cast<int>(FileErrorKind::FileNotFound),
                         job.copyPath,
                         {},
                         std::nullopt});
        return false;
    }
    const std::optional<std::string> copied = CopiedFileName(FileNameOf(job.copyPath));
    if (!copied || !EqualsNoCase(*copied, FileNameOf(job.targetPath))) {
        ui.Fail(WriteFailedMessage(job.targetPath),
                Cause{job.targetPath,
                      "the kept copy " + FileNameOf(job.copyPath) +
                          " is not a copy of a file named " + FileNameOf(job.targetPath),
                      false});
        return false;
    }
    if (!job.backupFolder.empty() && KindOfPath(job.targetPath) != PathKind::Missing &&
        !KeepBackupCopy(job.targetPath, job.backupFolder))
        ui.Warn("no copy of " + job.targetPath + " was kept in " + job.backupFolder);
    ClearFailureReason();
    if (!ReplaceFileContents(job.targetPath, *bytes)) {
        ui.Fail(WriteFailedMessage(job.targetPath), CauseOf(job.targetPath));
        return false;
    }
    return true;
}

}  // namespace utaba
