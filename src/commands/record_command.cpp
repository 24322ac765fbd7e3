#include "commands/record_command.h"

#include "commands/command_ui.h"
#include "commands/settings_keys.h"
#include "res/messages.h"
#include "songdata/card_files.h"
#include "songdata/song_count.h"
#include "songdata/sound_file.h"
#include "toolkit/atomic_file.h"
#include "toolkit/file.h"
#include "toolkit/file_copy.h"
#include "toolkit/full_path.h"
#include "toolkit/kept_copies.h"
#include "toolkit/read_back.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;

// Keeps a copy of `path`, when there is a file, in `folder` before it is replaced; a copy that
// cannot be made does not stop the write.
void KeepCopyOf(const std::string& path, const std::string& folder, CommandUi& ui) {
    if (folder.empty() || KindOfPath(path) == PathKind::Missing)
        return;
    if (!KeepCopy(path, folder))
        ui.Warn(NoCopyKept(path, folder));
}

// The length of the sound at `path`; nothing after kMsgSoundReadFailed with the reason when
// its header gives none.
std::optional<uint64_t> ProbeSound(const std::string& path, CommandUi& ui) {
    std::string reason;
    std::optional<uint64_t> length = ProbeSoundFile(path, nullptr, &reason);
    if (!length)
        ui.Fail(kMsgSoundReadFailed, Cause{path, reason, false});
    return length;
}

// Says that the sound copy failed (kMsgSoundCopyFailed) for `reason`: the path is the sound
// file's own when it is gone, else the copy's.
void SayCopyFailed(const std::string& soundPath, const std::string& copyPath,
                   const std::string& reason, CommandUi& ui) {
    const std::string& about = KindOfPath(soundPath) == PathKind::Missing ? soundPath : copyPath;
    ui.Fail(kMsgSoundCopyFailed,
            Cause{about, reason.empty() ? "the sound file could not be copied" : reason, false});
}

// Copies the sound file into a new file beside the record, flushed and read back but not yet
// under `copyPath`, as a step with progress that the person can stop; `copy` then puts it in
// place. kMsgSoundCopyFailed when the copy cannot be made, kTextCopyCancelled when it was
// stopped: either way the new file is gone. True when prepared (or when the sound file is the
// copy itself).
bool PrepareSoundCopy(const std::string& soundPath, const std::string& copyPath,
                      const std::string& folder, CReplacement& copy, CommandUi& ui) {
    CopyOutcome outcome = CopyOutcome::Failed;
    if (!IsSameFile(soundPath, copyPath))
        KeepCopyOf(copyPath, folder, ui);
    std::string reason;
    ui.RunWithProgress(FileNameOf(soundPath), [&](const StepProgress& progress) {
        outcome = PrepareCopy(soundPath, copyPath, copy, progress, &reason);
    });
    switch (outcome) {
        case CopyOutcome::Copied:
        case CopyOutcome::SameFile:
            return true;
        case CopyOutcome::Cancelled:
            ui.Fail(kTextCopyCancelled, Cause{copyPath, "the copy was cancelled", false});
            return false;
        case CopyOutcome::Failed:
            break;
    }
    SayCopyFailed(soundPath, copyPath, reason, ui);
    return false;
}

// Puts the prepared sound copy in place; kMsgSoundCopyFailed when that fails.
bool InstallSoundCopy(const std::string& soundPath, const std::string& copyPath, CReplacement& copy,
                      CommandUi& ui) {
    if (copy.NewPath().empty())
        return true;  // nothing to put in place: the sound file is the copy itself
    std::string reason;
    try {
        FileResult committed = copy.Commit();
        if (committed)
            return true;
        reason = committed.reason;
    } catch (const FileError& e) {
        reason = e.reason;
    }
    SayCopyFailed(soundPath, copyPath, reason, ui);
    return false;
}

// The record's replacement. It is begun before the sound copy, so that a name that can take no
// record is refused first, and put in place after it. It holds the old record, so that a sound
// copy that cannot take its place after it can put the old record back.
class RecordWrite {
  public:
    // Keeps a copy of the old record and makes the new file; kMsgWriteFailed when it cannot be
    // made.
    bool Begin(const RecordJob& job, CommandUi& ui) {
        path_ = job.recordPath;
        KeepCopyOf(path_, job.keptCopiesFolder, ui);
        existed_ = KindOfPath(path_) != PathKind::Missing;
        if (existed_)
            old_ = ReadSmallFile(path_);
        const FileResult begun = file_.Begin(path_);
        if (!begun)
            ui.Fail(kMsgWriteFailed, Cause{path_, begun.reason, false});
        return static_cast<bool>(begun);
    }

    // Writes the record, reads it back and puts it in place; kMsgWriteFailed when the card did
    // not keep it.
    // A failed step throws FileError with the record's path.
    bool Finish(const SongSettings& record, CommandUi& ui) {
        const auto bytes = EncodeSongSettings(record);
        try {
            file_.File().Write(bytes.data(), bytes.size());
        } catch (const FileError& e) {
            file_.Fail(e);
        }
        file_.SetReadBack([&](const std::string& written) { return FileHolds(written, bytes); });
        const FileResult committed = file_.Commit();
        if (!committed)
            ui.Fail(kMsgWriteFailed, Cause{path_, committed.reason, false});
        return static_cast<bool>(committed);
    }

    // Puts the old record back, or removes the new one when there was none; an old record too
    // large to hold stays in its kept copy. Nothing here is reported: the failure that calls
    // for it is.
    void Undo() {
        try {
            if (!existed_) {
                if (RemoveFile(path_))
                    FlushFolder(FolderOf(path_), path_);
            } else if (old_) {
                (void)ReplaceFileContents(path_, *old_);
            }
        } catch (const FileError&) {
        }
    }

  private:
    // The whole file at `path` when it is at most 64 KiB; a record is 16 bytes, and a larger
    // file chosen as one is kept in backups/ anyway. A file that cannot be read is not held: it is
    // in backups/ too, and the write goes on.
    static std::optional<std::vector<uint8_t>> ReadSmallFile(const std::string& path) {
        constexpr size_t kLimit = 64u << 10;
        try {
            CFile file;
            if (!file.Open(path, CFile::Mode::Read))
                return std::nullopt;
            std::vector<uint8_t> bytes(kLimit + 1);
            bytes.resize(file.Read(bytes.data(), bytes.size()));
            file.Close();
            if (bytes.size() > kLimit)
                return std::nullopt;
            return bytes;
        } catch (const FileError&) {
            return std::nullopt;
        }
    }

    CReplacement file_;
    std::string path_;
    bool existed_ = false;
    std::optional<std::vector<uint8_t>> old_;
};

}  // namespace

bool WriteJukeboxCount(uint32_t count, const std::string& path, const std::string& keptCopiesFolder,
                       CommandUi& ui) {
    SongCountResult result = SongCountResult::OutOfRange;
    std::string reason;
    if (IsSongCount(count)) {
        KeepCopyOf(path, keptCopiesFolder, ui);
        result = WriteSongCount(count, path, &reason);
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
    ui.Fail(kMsgJukeboxWriteFailed, Cause{path, reason, false});
    return false;
}

RecordOutcome WriteRecord(const RecordJob& original, CommandUi& ui) {
    RecordOutcome outcome;
    RecordJob job = original;
    if (job.songLengthFromSound && !job.soundPath.empty()) {
        std::optional<uint64_t> length = ProbeSound(job.soundPath, ui);
        if (!length) {
            outcome.failed = true;
            return outcome;
        }
        job.record.songLength = static_cast<uint16_t>(*length);  // the low 16 bits
    }
    // A record written over the sound file destroys it: there is no sound left to copy.
    const bool overwritesSound =
        !job.soundPath.empty() && IsSameFile(job.recordPath, job.soundPath);
    const bool withSound = !job.soundPath.empty() && !overwritesSound;
    const std::string copyPath =
        job.soundPath.empty() ? "" : SoundCopyPathFor(job.recordPath, job.jukebox);
    // The record and its sound copy change together: the new copy is complete on the card
    // under its new file's name before the record is replaced, and takes its place right
    // after, so a copy that fails leaves the old record and the old copy.
    RecordWrite record;
    if (!record.Begin(job, ui)) {
        outcome.failed = true;
        return outcome;
    }
    CReplacement soundCopy;
    if (withSound &&
        !PrepareSoundCopy(job.soundPath, copyPath, job.keptCopiesFolder, soundCopy, ui)) {
        // The record's name stays offered for the next Write, as after any sound copy that
        // failed.
        if (!job.rememberIn.empty())
            WriteSetting(kKeyDataPath, job.recordPath, job.rememberIn);
        outcome.failed = true;
        return outcome;
    }
    if (!record.Finish(job.record, ui)) {
        outcome.failed = true;
        return outcome;
    }
    outcome.recordWritten = true;
    if (withSound) {
        outcome.soundCopied = InstallSoundCopy(job.soundPath, copyPath, soundCopy, ui);
        if (!outcome.soundCopied) {
            record.Undo();
            outcome.recordWritten = false;
            if (!job.rememberIn.empty())
                WriteSetting(kKeyDataPath, job.recordPath, job.rememberIn);
            outcome.failed = true;
            return outcome;
        }
    }
    // The count comes last, so that it never names a song whose record and sound copy are not
    // both whole.
    if (job.count && !outcome.failed) {
        outcome.countWritten = WriteJukeboxCount(*job.count, SongCountPathBeside(job.recordPath),
                                                 job.keptCopiesFolder, ui);
        outcome.failed = !outcome.countWritten;
    }
    if (!job.rememberIn.empty())
        WriteSetting(kKeyDataPath, job.recordPath, job.rememberIn);
    if (overwritesSound) {
        ui.Fail(kMsgSoundCopyFailed,
                Cause{job.soundPath, "the record was written over the sound file itself", false});
        outcome.failed = true;
    } else if (job.soundPath.empty()) {
        ui.Say(kMsgWriteDone);
    } else if (outcome.soundCopied) {
        ui.Say(kMsgCopyAndWriteDone);
    }
    return outcome;
}

namespace {

// Why `job` cannot be written, said (but for the first number), before anything is read.
JukeboxRefusal JukeboxRefusalOf(const JukeboxJob& job, CommandUi& ui) {
    if (!IsSongCount(job.first))
        return JukeboxRefusal::FirstOutOfRange;
    if (!IsSongCount(job.first + static_cast<int64_t>(job.sounds.size()) - 1)) {
        ui.Say(kMsgJukeboxCountRange);
        return JukeboxRefusal::TooManySongs;
    }
    if (!IsFolder(job.folder)) {
        ui.Say(UiMessage{kMsgFileErrorBase + static_cast<int>(FileErrorKind::FileNotFound),
                         job.folder,
                         {},
                         std::nullopt});
        return JukeboxRefusal::NoFolder;
    }
    return JukeboxRefusal::None;
}

}  // namespace

JukeboxOutcome WriteJukeboxCard(const JukeboxJob& job, CommandUi& ui) {
    JukeboxOutcome outcome;
    outcome.refusal = JukeboxRefusalOf(job, ui);
    if (outcome.refusal != JukeboxRefusal::None) {
        outcome.failed = true;
        return outcome;
    }
    // Every length first, so that nothing is written when one sound cannot be read.
    std::vector<uint64_t> lengths;
    for (const std::string& sound : job.sounds) {
        std::optional<uint64_t> length = ProbeSound(sound, ui);
        if (!length) {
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
        song.keptCopiesFolder = job.keptCopiesFolder;
        const RecordOutcome written = WriteRecord(song, ui);
        if (written.failed) {
            outcome.failed = true;
            return outcome;
        }
        outcome.written.push_back({song.recordPath, song.soundPath, lengths[k]});
    }
    const uint32_t last = static_cast<uint32_t>(job.first) + job.sounds.size() - 1;
    outcome.countWritten =
        WriteJukeboxCount(last, JoinPath(job.folder, kSongCountName), job.keptCopiesFolder, ui);
    outcome.failed = !outcome.countWritten;
    return outcome;
}

}  // namespace utaba
