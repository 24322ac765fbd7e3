#include "commands/restore_command.h"

#include <vector>

#include "commands/command_ui.h"
#include "program/song_program.h"
#include "res/messages.h"
#include "songdata/card_files.h"
#include "toolkit/atomic_file.h"
#include "toolkit/file.h"
#include "toolkit/kept_copies.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;

// The whole content of `path`; nothing when it cannot be opened, with `opened` telling why. A
// failed read throws.
std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path, FileResult& opened) {
    CFile file;
    opened = file.Open(path, CFile::Mode::Read);
    if (!opened)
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

KeptCopyList ListKeptCopies(const std::string& keptCopiesFolder, const std::string& targetPath) {
    KeptCopyList list;
    if (FileResult read = ReadKeptCopies(keptCopiesFolder, targetPath, list.copies); !read)
        list.unreadable = read.reason;
    return list;
}

bool RestoreKeptCopy(const RestoreJob& job, CommandUi& ui) {
    FileResult opened;
    std::optional<std::vector<uint8_t>> bytes = ReadWhole(job.copyPath, opened);
    if (!bytes) {
        // The error of the open: "not found" only for a copy that is not there (nor its
        // folder); any other adds the system's reason.
        if (opened.kind == FileErrorKind::FileNotFound ||
            KindOfPath(job.copyPath) == PathKind::Missing) {
            ui.Say(UiMessage{kMsgFileErrorBase + static_cast<int>(FileErrorKind::FileNotFound),
                             job.copyPath,
                             {},
                             std::nullopt});
        } else {
            ui.Say(UiMessage{kMsgFileErrorBase + static_cast<int>(opened.kind),
                             job.copyPath,
                             {},
                             Cause{"", opened.reason, false}});
        }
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
    if (!job.keptCopiesFolder.empty() && KindOfPath(job.targetPath) != PathKind::Missing &&
        !KeepCopy(job.targetPath, job.keptCopiesFolder))
        ui.Warn(NoCopyKept(job.targetPath, job.keptCopiesFolder));
    if (FileResult replaced = ReplaceFileContents(job.targetPath, *bytes); !replaced) {
        ui.Fail(WriteFailedMessage(job.targetPath), Cause{job.targetPath, replaced.reason, false});
        return false;
    }
    return true;
}

}  // namespace utaba
