#include "commands/record_command.h"

#include "commands/command_ui.h"
#include "commands/settings_keys.h"
#include "res/messages.h"
#include "songdata/card_files.h"
#include "songdata/sound_file.h"
#include "toolkit/backup.h"
#include "toolkit/failure_reason.h"
#include "toolkit/file.h"
#include "toolkit/file_copy.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;

// Keeps a copy of `path`, when there is a file, in `folder` before it is replaced; a copy that
// cannot be made does not stop the write.
void KeepCopyOf(const std::string& path, const std::string& folder, CommandUi& ui) {
    if (folder.empty() || KindOfPath(path) == PathKind::Missing)
        return;
    if (!KeepBackupCopy(path, folder))
        ui.Warn("no copy of " + path + " was kept in " + folder);
}

// Copies the sound file beside the record under `copyPath`, as a step with progress. 104 when
// copied, else 103. True when copied.
bool CopySound(const std::string& soundPath, const std::string& copyPath, const std::string& folder,
               CommandUi& ui) {
    CopyOutcome outcome = CopyOutcome::Failed;
    if (!IsSameFile(soundPath, copyPath))
        KeepCopyOf(copyPath, folder, ui);
    ClearFailureReason();
    ui.RunWithProgress(FileNameOf(soundPath),
                       [&] { outcome = CopyFileSafely(soundPath, copyPath); });
    if (outcome == CopyOutcome::Failed) {
        // The reason is the sound file's own when it is gone, else the copy's.
        const std::string& about =
            KindOfPath(soundPath) == PathKind::Missing ? soundPath : copyPath;
        ui.Fail(kMsgSoundCopyFailed, CauseOf(about, "the sound file could not be copied"));
        return false;
    }
    ui.Say(kMsgCopyAndWriteDone);
    return true;
}

// Writes the record of `job`; 105 when it cannot be written.
bool WriteTheRecord(const RecordJob& job, CommandUi& ui) {
    KeepCopyOf(job.recordPath, job.backupFolder, ui);
    ClearFailureReason();
    if (WriteSongSettings(job.recordPath, job.record))
        return true;
    ui.Fail(kMsgWriteFailed, CauseOf(job.recordPath));
    return false;
}

}  // namespace

bool WriteJukeboxCount(uint32_t count, const std::string& path, const std::string& backupFolder,
                       CommandUi& ui) {
    SongCountResult result = SongCountResult::OutOfRange;
    if (static_cast<int32_t>(count) >= 1 && count <= kMaxSongCount) {
        KeepCopyOf(path, backupFolder, ui);
        ClearFailureReason();
        result = WriteSongCount(count, path);
    }
    switch (result) {
        case SongCountResult::Written:
            return true;
        case SongCountResult::OutOfRange:
            ui.Say(kMsgJukeboxCountRange);
            ui.Fail(kMsgJukeboxWriteFailed, Cause{path, "the count is not from 1 to 59", false});
            return false;
        case SongCountResult::OpenFailed:
            break;
    }
    ui.Fail(kMsgJukeboxWriteFailed, CauseOf(path));
    return false;
}

RecordOutcome WriteRecord(const RecordJob& job, CommandUi& ui) {
    RecordOutcome outcome;
    // A record written over the sound file destroys it: there is no sound left to copy.
    const bool overwritesSound =
        !job.soundPath.empty() && IsSameFile(job.recordPath, job.soundPath);
    if (!WriteTheRecord(job, ui)) {
        outcome.failed = true;
        return outcome;
    }
    outcome.recordWritten = true;
    if (job.count) {
        outcome.countWritten = WriteJukeboxCount(*job.count, SongCountPathBeside(job.recordPath),
                                                 job.backupFolder, ui);
        outcome.failed = !outcome.countWritten;
    }
    if (!job.rememberIn.empty())
        WriteSetting(kKeyDataPath, job.recordPath, job.rememberIn);
    if (job.soundPath.empty()) {
        ui.Say(kMsgWriteDone);
        return outcome;
    }
    const std::string copyPath = SoundCopyPathFor(job.recordPath, job.jukebox);
    if (overwritesSound) {
        ui.Fail(kMsgSoundCopyFailed,
                Cause{job.soundPath, "the record was written over the sound file itself", false});
        outcome.failed = true;
        return outcome;
    }
    outcome.soundCopied = CopySound(job.soundPath, copyPath, job.backupFolder, ui);
    outcome.failed = outcome.failed || !outcome.soundCopied;
    return outcome;
}

JukeboxOutcome WriteJukeboxCard(const JukeboxJob& job, CommandUi& ui) {
    JukeboxOutcome outcome;
    // Every length first, so that nothing is written when one sound cannot be read.
    std::vector<uint64_t> lengths;
    for (const std::string& sound : job.sounds) {
        ClearFailureReason();
        SoundHeaderProblem problem = SoundHeaderProblem::None;
        std::optional<uint64_t> length = ProbeSoundFile(sound, &problem);
        if (!length) {
            ui.Fail(kMsgSoundReadFailed, CauseOf(sound, SoundHeaderProblemText(problem)));
            outcome.failed = true;
            return outcome;
        }
        lengths.push_back(*length);
    }
    for (size_t k = 0; k < job.sounds.size(); ++k) {
        RecordJob song;
        song.recordPath = JoinPath(job.folder, JukeboxRecordName(job.first + static_cast<int>(k)));
        song.record = job.record;
        song.record.songLength = static_cast<uint16_t>(lengths[k]);  // the low 16 bits
        song.jukebox = true;
        song.soundPath = job.sounds[k];
        song.backupFolder = job.backupFolder;
        const RecordOutcome written = WriteRecord(song, ui);
        if (written.failed) {
            outcome.failed = true;
            return outcome;
        }
        outcome.written.push_back({song.recordPath, song.soundPath, lengths[k]});
    }
    const uint32_t last = static_cast<uint32_t>(job.first) + job.sounds.size() - 1;
    outcome.countWritten =
        WriteJukeboxCount(last, JoinPath(job.folder, kSongCountName), job.backupFolder, ui);
    outcome.failed = !outcome.countWritten;
    return outcome;
}

}  // namespace utaba
