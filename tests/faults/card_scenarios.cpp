#include "faults/card_scenarios.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "res/messages.h"
#include "res/templates.h"
#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/app_paths.h"

namespace utaba::faults {
namespace {

using namespace res;
namespace fs = std::filesystem;

constexpr int32_t kA = testing::kStdProgramAt;
constexpr int kNumber = 30;

void Put(const std::string& path, const Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    testing::WriteBytes(path, bytes);
}

void PutText(const std::string& path, const std::string& text) {
    Put(path, Bytes(text.begin(), text.end()));
}

// The card and the files beside the program that every scenario starts from.
void LayCard(const Layout& at) {
    Put(at.Card("SONG_DATA.BIN"), Bytes{50, 0, 210, 4, 30, 0, 30, 0, 175, 0, 70, 0, 0, 0, 0, 0});
    Put(at.Card("SONG03.BIN"), Bytes(16, 7));
    Put(at.Card("SONG_NO.BIN"), Bytes{0, 2});
    Put(at.Card("song.wav"), testing::WavFile(8000, 1, 64000));
    Put(at.Card("VELM_SONG.wav"), Bytes(300, 0x42));
    Put(at.Card("SONG03.wav"), Bytes(200, 0x43));
    PutText(at.Ini(), "[PROGRAM]\r\nDATA_PATH=" + at.Card("SONG_DATA.BIN") +
                          "\r\nBINARY_DISPATCH=12\r\n[MODE]\r\nMULTI=0\r\nCOUNT=3\r\n"
                          "[OTHER]\r\nKEPT=1\r\n");
    Put(at.App("VELM2/VELM_SONG.BIN"), SongProgram());
    PutText(at.App("Ninshiki.csv"), "h\r\n32,song,a,b,30,c,d\r\n");
}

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

// The song data road of the Write command: the record, in jukebox mode the count file, the
// settings key, the sound copy.
Outcome SongDataFailure(const FailedCall& f, const std::string& record,
                        const std::string& soundCopy) {
    const Call& c = f.call;
    if (IsSettings(c, f.at) || (c.folder && !FolderFlushFails(f)))
        return Reference(f.reference);
    if (c.folder && IsFile(c, soundCopy))
        return Ids({kMsgSoundCopyFailed});
    if (c.folder)
        return {{0, c.file}};
    if (IsFile(c, record))
        return OpenOr(c, Ids({kMsgWriteFailed}), record);
    const std::string count = f.at.Card("SONG_NO.BIN");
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

// The old programs are bytes 01 (one-byte instructions) rather than zeros, so that a byte
// that is neither old nor new (a zero wipe, say) shows in the card's image.
testing::MainImageBuilder WithHeader(int32_t room) {
    return testing::StandardMainImage(kNumber).Header(kA, room).Fill(kA + 9, room, 0x01);
}

// Measured: E0 to its last byte, bytes 01, 83.
testing::MainImageBuilder Measured(int32_t room) {
    return testing::StandardMainImage(kNumber).MeasuredProgram(kA, room).Fill(kA + 5, room + 3,
                                                                              0x01);
}

Scenario Splice(const std::string& name, testing::MainImageBuilder image, std::vector<int> answers,
                bool appends) {
    Scenario s;
    s.name = name;
    s.splice = true;
    s.appends = appends;
    s.lay = [image](const Layout& at) mutable {
        LayCard(at);
        Put(at.Card("STARTUP.BIN"), image.bytes());
    };
    s.before = [answers](Scene& scene) {
        scene.Open();
        scene.Choose(scene.at.Card("STARTUP.BIN"));
        scene.Pick(kNumber);
        for (int a : answers)
            scene.Answer(a);
    };
    s.command = [](Scene& scene) { scene.Click(kIdWrite); };
    s.onFailure = SpliceFailure;
    return s;
}

Scenario WriteRecord(const std::string& name, bool jukebox, bool withSound,
                     const std::string& record) {
    Scenario s;
    s.name = name;
    s.lay = LayCard;
    s.before = [=](Scene& scene) {
        scene.Open();
        if (withSound) {
            scene.Choose(scene.at.Card("song.wav"));
            scene.Click(kIdLoad);
        }
        if (jukebox && !scene.host->GetCheck(kIdJukebox))
            scene.Click(kIdJukebox);
        scene.Choose(scene.at.Card(record));
    };
    s.command = [](Scene& scene) { scene.Click(kIdWrite); };
    const std::string copy = jukebox ? "SONG03.wav" : "VELM_SONG.wav";
    s.onFailure = [record, copy](const FailedCall& f) {
        return SongDataFailure(f, f.at.Card(record), f.at.Card(copy));
    };
    return s;
}

std::vector<Scenario> MakeScenarios() {
    std::vector<Scenario> all;
    {
        Scenario s;
        s.name = "start-up";
        s.lay = LayCard;
        s.before = [](Scene&) {};
        s.command = [](Scene& scene) { scene.Open(); };
        s.onFailure = [](const FailedCall& f) -> Outcome {
            const std::string record = f.at.Card("SONG_DATA.BIN");
            if (IsFile(f.call, record))
                return OpenOr(f.call, {}, record);  // an unreadable record: the defaults
            return Reference(f.reference);
        };
        all.push_back(s);
    }
    {
        Scenario s;
        s.name = "close-save";
        s.lay = LayCard;
        s.before = [](Scene& scene) {
            scene.Open();
            // Into jukebox mode (a run after an interrupted one may start there already).
            if (!scene.host->GetCheck(kIdJukebox))
                scene.Click(kIdJukebox);
            scene.host->Type(kIdSongCount, "9");
        };
        s.command = [](Scene& scene) { scene.Click(kIdCancel); };
        // A settings file that cannot be written is not reported.
        s.onFailure = [](const FailedCall& f) { return Reference(f.reference); };
        all.push_back(s);
    }
    for (bool wav : {true, false}) {
        Scenario s;
        s.name = wav ? "load-wav" : "load-record";
        const std::string file = wav ? "song.wav" : "SONG_DATA.BIN";
        s.lay = LayCard;
        s.before = [file](Scene& scene) {
            scene.Open();
            scene.Choose(scene.at.Card(file));
        };
        s.command = [](Scene& scene) { scene.Click(kIdLoad); };
        s.onFailure = [file, wav](const FailedCall& f) -> Outcome {
            if (IsFile(f.call, f.at.Card(file)))
                return OpenOr(f.call, Ids({wav ? kMsgSoundReadFailed : kMsgReadFailed}),
                              f.at.Card(file));
            return Reference(f.reference);
        };
        all.push_back(s);
    }
    all.push_back(WriteRecord("write-single", false, false, "SONG03.BIN"));
    all.push_back(WriteRecord("write-jukebox-copy", true, true, "SONG03.BIN"));
    all.push_back(WriteRecord("write-copy", false, true, "SONG_DATA.BIN"));
    all.push_back(Splice("splice-header", WithHeader(200), {}, false));
    all.push_back(Splice("splice-measured-yes", Measured(50), {IDYES}, false));
    all.push_back(Splice("splice-append-112", WithHeader(3), {IDOK}, true));
    all.push_back(Splice("splice-append-no", Measured(50), {IDNO}, true));
    return all;
}

}  // namespace

Scene::Scene(const Layout& layout) : at(layout) {
    OverrideExecutablePath(at.Exe());
}

Scene::~Scene() {
    host.reset();
    dlg.reset();
    OverrideExecutablePath("");
}

void Scene::Open() {
    host = std::make_unique<testing::ScriptedHost>(kMainDialog);
    dlg = std::make_unique<CUtabaDlg>();
    host->Open(*dlg);
}

void Scene::Choose(const std::string& path) {
    host->script().files.push_back(path);
}

void Scene::Pick(int number) {
    host->script().dialogs.push_back([number](testing::ScriptedHost& picker, CDialog&) {
        picker.Type(kIdRecognitionNumber, std::to_string(number));
        picker.Click(kIdOk);
    });
}

void Scene::Answer(int answer) {
    host->script().answers.push_back(answer);
}

void Scene::Click(int id) {
    host->Click(id);
}

const std::vector<MessageRequest>& Scene::Messages() const {
    static const std::vector<MessageRequest> none;
    return host ? host->script().messages : none;
}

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
    return testing::kStdR;
}

int32_t OldProgramAt() {
    return kA;
}

Bytes SongProgram() {
    return testing::ProgramBuilder().Jump(5).End().bytes();
}

}  // namespace utaba::faults
