#include "faults/card_scenarios.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "commands/record_command.h"
#include "commands/restore_command.h"
#include "dialogs/dialog_ui.h"
#include "dialogs/guard.h"
#include "recognition/word_list.h"
#include "res/messages.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/file.h"

namespace utaba::faults {
namespace {

using namespace res;

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFile(const Call& c, const std::string& path) {
    return c.file == path;
}

bool IsSettings(const Call& c, const Layout& at) {
    return IsFile(c, at.Ini());
}

bool InBackups(const Call& c, const Layout& at) {
    return c.path.rfind(at.Backups(), 0) == 0;
}

// A failed open is the command's own failure (its message); any other failed call of an open
// file ends the command with the file-error text naming the file.
Outcome OpenOr(const Call& c, Outcome whenOpen, const std::string& named) {
    if (c.opens)
        return whenOpen;
    return {{0, named}};
}

// The folder is flushed after a file was replaced in it: when it cannot be opened for the
// flush or the flush fails the user is told (naming the file); only the close of the folder
// passes unseen.
bool FolderFlushFails(const FailedCall& f) {
    return f.call.call != "close";
}

Outcome Ids(std::vector<int> ids) {
    Outcome out;
    for (int id : ids)
        out.push_back({id, {}});
    return out;
}

Outcome Concat(Outcome a, const Outcome& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The reference messages without the last one (the success message), then `then`.
Outcome InsteadOfSuccess(const std::vector<int>& reference, const Outcome& then) {
    Outcome out = Reference(reference);
    if (!out.empty())
        out.pop_back();
    return Concat(out, then);
}

// A call of the copy that a Write keeps of a file before it replaces it: the file read where
// it stands (not through a new file of its own, not its rename or folder), or anything in
// backups/. A copy that cannot be kept does not stop the write.
bool KeepsACopy(const Call& c, const Layout& at, std::initializer_list<std::string> targets) {
    // The folder of kept copies, and its parent flushed when the folder is made.
    if (InBackups(c, at) || c.path == at.App("") || c.path + "/" == at.App(""))
        return true;
    if (c.temporary || c.folder || c.call == "rename" || c.call == "renameat")
        return false;
    for (const std::string& target : targets) {
        if (!target.empty() && IsFile(c, target))
            return true;
    }
    return false;
}

// The song data road of the Write command: the record, in jukebox mode the count file, the
// settings key, the sound copy; before each file it replaces, a kept copy.
Outcome SongDataFailure(const FailedCall& f, const std::string& record,
                        const std::string& soundCopy) {
    const Call& c = f.call;
    const std::string count = f.at.Card("SONG_NO.BIN");
    if (IsSettings(c, f.at) || (c.folder && !FolderFlushFails(f)) ||
        KeepsACopy(c, f.at, {record, count, soundCopy}))
        return Reference(f.reference);
    if (c.folder && IsFile(c, soundCopy))
        return Ids({kMsgSoundCopyFailed});
    if (c.folder)
        return {{0, c.file}};
    if (IsFile(c, record))
        return OpenOr(c, Ids({kMsgWriteFailed}), record);
    if (IsFile(c, count))
        return OpenOr(c, Concat(Ids({kMsgJukeboxWriteFailed}), f.GoesOn(Ids({f.reference.back()}))),
                      count);
    // Any failure of the sound copy (its source, its temporary file, its target) is message 103.
    if (IsFile(c, f.at.Card("song.wav")) || IsFile(c, soundCopy))
        return Ids({kMsgSoundCopyFailed});
    return {{-1, "no rule for " + c.call + " " + c.path}};
}

Outcome SpliceFailure(const FailedCall& f) {
    const Call& c = f.call;
    const Layout& at = f.at;
    const std::string song = at.App("VELM2/VELM_SONG.BIN");
    const std::string words = at.App("Ninshiki.csv");
    const std::string main = at.Card("STARTUP.BIN");
    if (IsSettings(c, at) || InBackups(c, at) || (c.folder && !FolderFlushFails(f)))
        return Reference(f.reference);
    if (IsFile(c, song))
        return OpenOr(c, Ids({kMsgBinaryReadFailed}), song);
    if (IsFile(c, words)) {
        // The picker reports the word file and opens without words; the splice goes on.
        return Concat(OpenOr(c, Ids({kMsgWordFileFailed}), words),
                      f.GoesOn(Reference(f.reference)));
    }
    if (IsFile(c, main)) {
        switch (c.nthOpenOfFile) {
            case 1:  // the dispatch locator reads it
                return OpenOr(c, Ids({kMsgBinaryReadFailed}), main);
            default:  // the splice reads it for the backup copy, then writes it
                return c.opens ? Ids({kMsgProgramOpenFailed})
                               : InsteadOfSuccess(f.reference, {{0, main}});
        }
    }
    return {{-1, "no rule for " + c.call + " " + c.path}};
}

void Put(const std::string& path, const Bytes& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testing::WriteBytes(path, bytes);
}

// The whole jukebox card: for each song its record, then its sound copy, each kept first when
// it replaces a file; the count last. Every sound is probed before anything is written.
const char* const kJukeboxSounds[] = {"sounds/a.wav", "sounds/b.wav"};
const char* const kJukeboxRecords[] = {"SONG03.BIN", "SONG04.BIN"};
const char* const kJukeboxCopies[] = {"SONG03.wav", "SONG04.wav"};

Outcome JukeboxCardFailure(const FailedCall& f) {
    const Call& c = f.call;
    const Layout& at = f.at;
    const std::string count = at.Card("SONG_NO.BIN");
    // The songs written whole before the one that fails say so first.
    auto afterSongs = [&](size_t done, const Outcome& failure) {
        Outcome out;
        for (size_t k = 0; k < done && k < f.reference.size(); ++k)
            out.push_back({f.reference[k], {}});
        return Concat(out, failure);
    };
    if (IsSettings(c, at) || (c.folder && !FolderFlushFails(f)) ||
        KeepsACopy(c, at,
                   {at.Card(kJukeboxRecords[0]), at.Card(kJukeboxRecords[1]),
                    at.Card(kJukeboxCopies[0]), at.Card(kJukeboxCopies[1]), count}))
        return Reference(f.reference);
    for (size_t k = 0; k < 2; ++k) {
        const std::string sound = at.In(kJukeboxSounds[k]);
        const std::string record = at.Card(kJukeboxRecords[k]);
        const std::string copy = at.Card(kJukeboxCopies[k]);
        // The probe reads the sound first; the sound copy reads it again.
        if (IsFile(c, sound) && c.nthOpenOfFile == 1)
            return OpenOr(c, Ids({kMsgSoundReadFailed}), sound);
        if (IsFile(c, sound) || IsFile(c, copy))
            return afterSongs(k, Ids({kMsgSoundCopyFailed}));
        if (c.folder && IsFile(c, record))
            return afterSongs(k, {{0, record}});
        if (IsFile(c, record))
            return afterSongs(k, OpenOr(c, Ids({kMsgWriteFailed}), record));
    }
    if (c.folder && IsFile(c, count))
        return afterSongs(2, {{0, count}});
    if (IsFile(c, count))
        return afterSongs(2, OpenOr(c, Ids({kMsgJukeboxWriteFailed}), count));
    return {{-1, "no rule for " + c.call + " " + c.path}};
}

// The restore reads the kept copy whole, keeps a copy of the file it replaces, then replaces
// it; it says nothing when it succeeds.
Outcome RestoreFailure(const FailedCall& f) {
    const Call& c = f.call;
    const Layout& at = f.at;
    const std::string target = at.Card("SONG_DATA.BIN");
    const std::string kept = at.App(std::string("backups/") + kKeptRecord);
    // A kept copy that cannot be read is the file error of its kind, naming it; the prune opens
    // it again later.
    if (IsFile(c, kept) && c.nthOpenOfFile == 1)
        return {{0, kept}};
    if (IsSettings(c, at) || (c.folder && !FolderFlushFails(f)) || KeepsACopy(c, at, {target}))
        return Reference(f.reference);
    if (c.folder && IsFile(c, target))
        return {{0, target}};
    if (IsFile(c, target))
        return OpenOr(c, Ids({kMsgWriteFailed}), target);
    return {{-1, "no rule for " + c.call + " " + c.path}};
}

// Runs `command` as a dialog's handler runs one: with the dialog's CommandUi, inside the guard
// that shows a file error.
void InTheDialog(ProgramFolder& scene, const std::function<void(CommandUi&)>& command) {
    WordList words;
    DialogCommandUi ui(*scene.dlg, words);
    RunGuarded(*scene.host, [&] { command(ui); });
}

Scenario JukeboxCardScenario() {
    Scenario s;
    s.name = "write-jukebox-card";
    s.jukebox = true;
    s.lay = [](const Layout& at) {
        testing::LayScenarioCard(at);
        Put(at.In(kJukeboxSounds[0]), testing::WavFile(8000, 1, 16000));
        Put(at.In(kJukeboxSounds[1]), testing::WavFile(8000, 1, 32000));
    };
    s.before = [](ProgramFolder& scene) { scene.Open(); };
    s.command = [](ProgramFolder& scene) {
        JukeboxJob job;
        job.folder = scene.at.In("card");
        job.sounds = {scene.at.In(kJukeboxSounds[0]), scene.at.In(kJukeboxSounds[1])};
        job.first = 3;
        job.record = SongSettings{1, 2, 3, kTempoNormal, 175, 70, 0};
        job.keptCopiesFolder = scene.at.Backups();
        InTheDialog(scene, [&](CommandUi& ui) { WriteJukeboxCard(job, ui); });
    };
    s.onFailure = JukeboxCardFailure;
    return s;
}

Scenario RestoreScenario() {
    Scenario s;
    s.name = "restore";
    s.restores = "SONG_DATA.BIN";
    s.lay = [](const Layout& at) {
        testing::LayScenarioCard(at);
        Put(at.App(std::string("backups/") + kKeptRecord), Bytes(16, 9));
    };
    s.before = [](ProgramFolder& scene) { scene.Open(); };
    s.command = [](ProgramFolder& scene) {
        const RestoreJob job{scene.at.Card("SONG_DATA.BIN"),
                             scene.at.App(std::string("backups/") + kKeptRecord),
                             scene.at.Backups()};
        InTheDialog(scene, [&](CommandUi& ui) { RestoreKeptCopy(job, ui); });
    };
    s.onFailure = RestoreFailure;
    return s;
}

// The sweep's rule for the failures of `s`.
std::function<Outcome(const FailedCall&)> RuleFor(const testing::CommandScenario& s) {
    if (s.splice)
        return SpliceFailure;
    if (!s.record.empty()) {
        return [record = s.record, copy = s.soundCopy](const FailedCall& f) {
            return SongDataFailure(f, f.at.Card(record), copy.empty() ? "" : f.at.Card(copy));
        };
    }
    if (!s.loads.empty()) {
        return [file = s.loads](const FailedCall& f) -> Outcome {
            if (IsFile(f.call, f.at.Card(file)))
                return OpenOr(f.call,
                              Ids({file.ends_with(".wav") ? kMsgSoundReadFailed : kMsgReadFailed}),
                              f.at.Card(file));
            return Reference(f.reference);
        };
    }
    if (s.name == "start-up") {
        return [](const FailedCall& f) -> Outcome {
            const std::string record = f.at.Card("SONG_DATA.BIN");
            if (IsFile(f.call, record))
                return OpenOr(f.call, {}, record);  // an unreadable record: the defaults
            return Reference(f.reference);
        };
    }
    // Closing: a settings file that cannot be written is not reported.
    return [](const FailedCall& f) { return Reference(f.reference); };
}

std::vector<Scenario> MakeScenarios() {
    std::vector<Scenario> all;
    for (const testing::CommandScenario& command : testing::CommandScenarios()) {
        Scenario s;
        static_cast<testing::CommandScenario&>(s) = command;
        s.onFailure = RuleFor(command);
        all.push_back(std::move(s));
    }
    all.push_back(JukeboxCardScenario());
    all.push_back(RestoreScenario());
    return all;
}

}  // namespace

const char* const kKeptRecord = "20261222-071502-123-00000000-SONG_DATA.BIN";

std::string TargetOfTemporary(const std::string& path, bool* temporary) {
    const std::string name = NameOf(path);
    const std::string suffix = ".utaba-tmp";
    if (temporary)
        *temporary = false;
    if (name.size() > suffix.size() + 1 && name[0] == '~' &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        // ~NAME.<unique>.utaba-tmp
        std::string inner = name.substr(1, name.size() - 1 - suffix.size());
        size_t dot = inner.rfind('.');
        if (dot != std::string::npos) {
            if (temporary)
                *temporary = true;
            return path.substr(0, path.size() - name.size()) + inner.substr(0, dot);
        }
    }
    return path;
}

std::vector<Call> ReadCallLog(const std::string& logPath) {
    std::vector<Call> calls;
    std::ifstream in(logPath);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        std::string part;
        while (std::getline(fields, part, '\t'))
            f.push_back(part);
        if (f.size() < 5)
            continue;
        Call c;
        c.n = std::stol(f[0]);
        c.call = f[1];
        c.path = f[2];
        c.from = f[3];
        c.openedBy = std::stol(f[4]);
        calls.push_back(c);
    }
    Annotate(calls);
    return calls;
}

void Annotate(std::vector<Call>& calls) {
    std::map<long, const Call*> byNumber;
    std::map<std::string, int> opensOf;
    std::map<std::string, std::string> lastReplacedIn;  // folder -> the file renamed last
    std::map<long, bool> used;  // opens whose descriptor has been read, written or moved
    for (Call& c : calls) {
        c.opens = c.call == "open" || c.call == "openat";
        const Call* opener = nullptr;
        if (c.openedBy) {
            auto it = byNumber.find(c.openedBy);
            if (it != byNumber.end())
                opener = it->second;
            // The lock, the cut of a file created for writing, and the close of a file whose
            // opening failed at one of these are part of opening it: they come before the
            // descriptor is used.
            const bool opening = c.call == "flock" || c.call == "ftruncate" || c.call == "close";
            if (opening && !used[c.openedBy])
                c.opens = true;
            if (!opening)
                used[c.openedBy] = true;
        }
        if (opener) {
            c.file = opener->file;
            c.folder = opener->folder;
            c.temporary = opener->temporary;
            c.nthOpenOfFile = opener->nthOpenOfFile;
        } else {
            c.file = TargetOfTemporary(c.path, &c.temporary);
            // A call on a folder (its flush after a rename) belongs to the file renamed there.
            auto replaced = lastReplacedIn.find(c.path);
            if (replaced != lastReplacedIn.end()) {
                c.file = replaced->second;
                c.folder = true;
            }
            if (c.opens)
                c.nthOpenOfFile = ++opensOf[c.file];
            else
                c.nthOpenOfFile = opensOf[c.file];
        }
        if (c.call.rfind("rename", 0) == 0) {
            const std::string folder = c.file.substr(0, c.file.rfind('/'));
            lastReplacedIn[folder] = c.file;
        }
        byNumber[c.n] = &c;
    }
}

const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> all = MakeScenarios();
    return all;
}

const Scenario* FindScenario(const std::string& name) {
    for (const Scenario& s : Scenarios()) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

Outcome FailedCall::GoesOn(const Outcome& rest) const {
    return pulled && next ? next() : rest;
}

Outcome Reference(const std::vector<int>& ids) {
    return Ids(ids);
}

int32_t DispatchOperandAt() {
    return testing::ScenarioOperandAt();
}

int32_t OldProgramAt() {
    return testing::ScenarioOldProgramAt();
}

Bytes SongProgram() {
    return testing::ScenarioSongProgram();
}

}  // namespace utaba::faults
