// The fault-injection matrix: every command is run once to record the file steps it performs,
// then once more for every step and every kind of error, with that one step failing. Each run
// must show the message that belongs to the failed step, leave the dialog usable, and leave no
// file in a state that a safe order of writes avoids.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "app/song_data.h"
#include "songdata/song_settings.h"
#include "support/app_fixture.h"
#include "support/program_builders.h"
#include "support/wav_builder.h"
#include "toolkit/file_seam.h"
#include "toolkit/guard.h"
#include "toolkit/profile.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;
using testing::AppFixture;
using testing::Bytes;
using testing::Exists;
using testing::ReadBytes;
using testing::WriteBytes;

constexpr int32_t kA = testing::kStdProgramAt;
constexpr int32_t kR = testing::kStdR;

// What a scenario knows about the files of its command.
struct Scenario {
    std::string name;
    // Lays out the files and opens what must be open before the command.
    std::function<void(AppFixture&)> prepare;
    // The command itself.
    std::function<void(AppFixture&)> run;
    // The message that the command shows of its own when opening `path` fails (0: none).
    std::function<int(const std::string& path, int nthOpenOfPath)> openMessage;
    // True when a failure after opening `path` is reported as a failed sound copy (103)
    // rather than with the file-error text.
    bool copyPaths = false;
    // The splice appends: the dispatch must never point at an incomplete program.
    bool appends = false;
    // The command ends the dialog.
    bool closes = false;
};

const std::vector<uint8_t> kOldCopy(300, 0x42);

Bytes SongProgram() {
    return testing::ProgramBuilder().Jump(5).End().bytes();
}

void PrepareCard(AppFixture& app) {
    WriteBytes(app.Card("SONG_DATA.BIN"), Bytes(16, 0));
    WriteBytes(app.Card("song.wav"), testing::WavFile(8000, 1, 64000));
    WriteBytes(app.Card("VELM_SONG.wav"), kOldCopy);
    app.WriteSettings("[PROGRAM]\r\nDATA_PATH=" + app.Card("SONG_DATA.BIN") +
                      "\r\n[MODE]\r\nMULTI=0\r\nCOUNT=3\r\n");
    WriteBytes(app.Beside("VELM2/VELM_SONG.BIN"), SongProgram());
    testing::WriteText(app.Beside("Ninshiki.csv"), "h\r\n32,song,a,b,30,c,d\r\n");
}

void Choose(AppFixture& app, const std::string& path) {
    app.host->script().files.push_back(path);
}

void QueuePicker(AppFixture& app) {
    app.host->script().dialogs.push_back([](testing::ScriptedHost& picker, CDialog&) {
        picker.Type(kIdRecognitionNumber, "30");
        picker.Click(kIdOk);
    });
}

bool Is(const std::string& path, const char* name) {
    return path.find(name) != std::string::npos;
}

Scenario SpliceScenario(const std::string& name, testing::MainImageBuilder image,
                        std::vector<int> answers, bool appends) {
    Scenario s;
    s.name = name;
    s.appends = appends;
    s.prepare = [image, answers](AppFixture& app) mutable {
        PrepareCard(app);
        WriteBytes(app.Card("STARTUP.BIN"), image.bytes());
        app.Open();
        Choose(app, app.Card("STARTUP.BIN"));
        QueuePicker(app);
        for (int a : answers)
            app.host->script().answers.push_back(a);
    };
    s.run = [](AppFixture& app) { app.host->Click(kIdWrite); };
    s.openMessage = [](const std::string& path, int nth) -> int {
        if (Is(path, "VELM_SONG.BIN"))
            return kMsgBinaryReadFailed;
        if (Is(path, "Ninshiki.csv"))
            return kMsgWordFileFailed;
        if (Is(path, "STARTUP.BIN"))
            return nth == 1 ? kMsgBinaryReadFailed : kMsgProgramOpenFailed;
        return 0;
    };
    return s;
}

std::vector<Scenario> Scenarios() {
    std::vector<Scenario> all;
    {
        Scenario s;
        s.name = "start-up restore";
        s.prepare = PrepareCard;
        s.run = [](AppFixture& app) { app.Open(); };
        s.openMessage = [](const std::string&, int) { return 0; };
        all.push_back(s);
    }
    {
        Scenario s;
        s.name = "close save";
        s.prepare = [](AppFixture& app) {
            PrepareCard(app);
            app.Open();
            app.host->Click(kIdJukebox);
            app.host->Type(kIdSongCount, "9");
        };
        s.run = [](AppFixture& app) { app.host->Click(kIdCancel); };
        s.openMessage = [](const std::string&, int) { return 0; };
        s.closes = true;
        all.push_back(s);
    }
    {
        Scenario s;
        s.name = "load a WAV";
        s.prepare = [](AppFixture& app) {
            PrepareCard(app);
            app.Open();
            Choose(app, app.Card("song.wav"));
        };
        s.run = [](AppFixture& app) { app.host->Click(kIdLoad); };
        s.openMessage = [](const std::string& path, int) -> int {
            return Is(path, "song.wav") ? kMsgSoundReadFailed : 0;
        };
        all.push_back(s);
    }
    {
        Scenario s;
        s.name = "load a record";
        s.prepare = [](AppFixture& app) {
            PrepareCard(app);
            app.Open();
            Choose(app, app.Card("SONG_DATA.BIN"));
        };
        s.run = [](AppFixture& app) { app.host->Click(kIdLoad); };
        s.openMessage = [](const std::string& path, int) -> int {
            return Is(path, "SONG_DATA.BIN") ? kMsgReadFailed : 0;
        };
        all.push_back(s);
    }
    for (bool jukebox : {false, true}) {
        Scenario s;
        s.name = jukebox ? "write a record, jukebox" : "write a record, single song";
        s.prepare = [jukebox](AppFixture& app) {
            PrepareCard(app);
            app.Open();
            if (jukebox)
                app.host->Click(kIdJukebox);
            Choose(app, app.Card("SONG03.BIN"));
        };
        s.run = [](AppFixture& app) { app.host->Click(kIdWrite); };
        s.openMessage = [](const std::string& path, int) -> int {
            if (Is(path, "SONG03.BIN"))
                return kMsgWriteFailed;
            if (Is(path, "SONG_NO.BIN"))
                return kMsgJukeboxWriteFailed;
            return 0;
        };
        all.push_back(s);
    }
    {
        Scenario s;
        s.name = "write with the sound copy";
        s.prepare = [](AppFixture& app) {
            PrepareCard(app);
            app.Open();
            Choose(app, app.Card("song.wav"));
            app.host->Click(kIdLoad);
            Choose(app, app.Card("SONG_DATA.BIN"));
        };
        s.run = [](AppFixture& app) { app.host->Click(kIdWrite); };
        s.openMessage = [](const std::string& path, int) -> int {
            if (Is(path, "SONG_DATA.BIN"))
                return kMsgWriteFailed;
            if (Is(path, "song.wav") || Is(path, "~VELM_SONG.wav."))
                return kMsgSoundCopyFailed;
            return 0;
        };
        s.copyPaths = true;
        all.push_back(s);
    }
    all.push_back(SpliceScenario("splice behind a header",
                                 testing::StandardMainImage(30).Header(kA, 200), {}, false));
    all.push_back(SpliceScenario("splice appended after 112",
                                 testing::StandardMainImage(30).Header(kA, 3), {IDOK}, true));
    all.push_back(SpliceScenario("splice over a measured program",
                                 testing::StandardMainImage(30).MeasuredProgram(kA, 50), {IDYES},
                                 false));
    all.push_back(SpliceScenario("splice appended after No",
                                 testing::StandardMainImage(30).MeasuredProgram(kA, 50), {IDNO},
                                 true));
    return all;
}

// The file that a new file of a replacement stands for: "~NAME.<n>.utaba-tmp" is NAME.
std::string TargetOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    if (name.size() < 2 || name[0] != '~' || !name.ends_with(".utaba-tmp"))
        return path;
    const std::string inner = name.substr(1, name.size() - 1 - std::string(".utaba-tmp").size());
    return FolderWithSeparator(path) + inner.substr(0, inner.rfind('.'));
}

// Every new file of a replacement that is still in the card, the program's folder or the
// folder of kept copies.
std::vector<std::string> LeftoverNewFiles(AppFixture& app) {
    std::vector<std::string> left;
    for (const std::string& folder : {app.Card(""), app.Beside(""), app.Beside("backups/")}) {
        for (const std::string& name : testing::ListFiles(folder)) {
            if (name.ends_with(".utaba-tmp"))
                left.push_back(folder + name);
        }
    }
    return left;
}

bool IsFileErrorText(const MessageRequest& m) {
    return m.textId > kMsgFileErrorBase && m.textId <= 61870;
}

// Checks one failed run; returns the problems found.
std::vector<std::string> Check(const Scenario& s, AppFixture& app, const FileStepRecord& failed,
                               FileErrorKind kind, int nthOpenOfPath, const Bytes& mainBefore) {
    std::vector<std::string> problems;
    const auto& messages = app.host ? app.host->script().messages : std::vector<MessageRequest>{};
    const bool settingsFile = Is(failed.path, "Utaba.ini");
    const bool backupCopy = Is(failed.path, "backups");
    auto shown = [&](int id) {
        for (const auto& m : messages) {
            if (m.textId == id)
                return true;
        }
        return false;
    };
    if (settingsFile || backupCopy) {
        for (const auto& m : messages) {
            if (IsFileErrorText(m))
                problems.push_back("a settings or kept-copy failure was reported: " + m.text);
        }
        if (backupCopy && !shown(kMsgProgramWritten))
            problems.push_back("a kept copy that failed stopped the splice");
    } else if (failed.step == FileStep::Open) {
        int expected = s.openMessage(failed.path, nthOpenOfPath);
        if (expected && !shown(expected))
            problems.push_back("expected message " + std::to_string(expected));
        for (const auto& m : messages) {
            if (IsFileErrorText(m))
                problems.push_back("a failed open was reported as a file error: " + m.text);
        }
    } else if (s.copyPaths && (Is(failed.path, "song.wav") || Is(failed.path, "VELM_SONG.wav"))) {
        if (!shown(kMsgSoundCopyFailed) || shown(kMsgCopyAndWriteDone))
            problems.push_back("a failed copy must show 103 and only that");
    } else if (Is(failed.path, "Ninshiki.csv")) {
        // The picker reports it and stays open without words; the splice goes on.
        if (!shown(FileErrorMessage(FileError(kind, failed.path)).textId))
            problems.push_back("a failed read of the word file was not reported");
    } else {
        const MessageRequest expected = FileErrorMessage(FileError(kind, TargetOf(failed.path)));
        if (messages.empty() || messages.back().textId != expected.textId ||
            messages.back().text != expected.text)
            problems.push_back("expected the file-error text " + std::to_string(expected.textId) +
                               " last, saw " +
                               (messages.empty() ? std::string("nothing") : messages.back().text));
    }

    // The settings file is whole: the keys it held are still there.
    for (const char* key : {"DATA_PATH"}) {
        if (GetProfileString("PROGRAM", key, "(gone)", app.iniPath()) == "(gone)")
            problems.push_back("the settings file lost DATA_PATH");
    }
    if (GetProfileString("MODE", "MULTI", "(gone)", app.iniPath()) == "(gone)")
        problems.push_back("the settings file lost MULTI");
    // A sound copy is the old one or a complete new one.
    Bytes copy = ReadBytes(app.Card("VELM_SONG.wav"));
    if (copy != kOldCopy && copy != ReadBytes(app.Card("song.wav")))
        problems.push_back("VELM_SONG.wav is half-written");
    for (const std::string& left : LeftoverNewFiles(app))
        problems.push_back("a new file was left behind: " + left);
    // The dispatch leads to the old program or to a complete new one.
    if (s.appends) {
        Bytes now = ReadBytes(app.Card("STARTUP.BIN"));
        const int32_t target = testing::GetLe32(now, kR);
        const auto e = static_cast<int32_t>(mainBefore.size());
        if (target != kA) {
            const Bytes song = SongProgram();
            bool complete =
                target == e && now.size() >= static_cast<size_t>(e) + 9 + song.size() + 256 &&
                now[static_cast<size_t>(e)] == 0x81 && testing::GetLe32(now, e + 1) == e + 9;
            if (!complete)
                problems.push_back("the dispatch points at an incomplete program");
        }
    }

    // The dialog is still usable: a record can be written.
    if (!s.closes && app.host && !app.host->ended()) {
        app.host->script().ClearRecord();
        app.host->script().files.push_back(app.Card("AFTER.BIN"));
        app.host->Click(kIdWrite);
        const auto& after = app.host->script().messages;
        if (after.empty() ||
            (after.back().textId != kMsgWriteDone && after.back().textId != kMsgCopyAndWriteDone &&
             after.back().textId != kMsgSoundCopyFailed))
            problems.push_back("the next command did not work");
    }
    return problems;
}

TEST(FaultMatrix, EveryFileStepOfEveryCommandFailsSafely) {
    const FileErrorKind kinds[] = {FileErrorKind::FileNotFound, FileErrorKind::AccessDenied,
                                   FileErrorKind::DiskFull, FileErrorKind::HardIO};
    int total = 0, held = 0;
    for (const Scenario& s : Scenarios()) {
        std::vector<FileStepRecord> steps;
        {
            AppFixture app;
            s.prepare(app);
            FileFault record;
            ScopedFileFaults scope(record);
            s.run(app);
            steps = record.Steps();
        }
        ASSERT_FALSE(steps.empty()) << s.name;
        for (size_t k = 0; k < steps.size(); ++k) {
            // The failing step is the nth of its kind; an open is also counted per file.
            int nth = 0, nthOpenOfPath = 0;
            for (size_t j = 0; j <= k; ++j) {
                nth += steps[j].step == steps[k].step;
                nthOpenOfPath += steps[j].step == FileStep::Open && steps[j].path == steps[k].path;
            }
            for (FileErrorKind kind : kinds) {
                ++total;
                AppFixture app;
                s.prepare(app);
                const Bytes mainBefore =
                    Exists(app.Card("STARTUP.BIN")) ? ReadBytes(app.Card("STARTUP.BIN")) : Bytes{};
                FileFault fault(steps[k].step, kind, nth);
                {
                    ScopedFileFaults scope(fault);
                    s.run(app);
                }
                auto problems =
                    fault.Fired()
                        ? Check(s, app, fault.FiredStep(), kind, nthOpenOfPath, mainBefore)
                        : std::vector<std::string>{"the step was not reached again"};
                if (problems.empty()) {
                    ++held;
                    continue;
                }
                for (const auto& p : problems) {
                    ADD_FAILURE() << s.name << ": " << FileStepName(steps[k].step) << " #" << nth
                                  << " of " << steps[k].path << " failing with kind "
                                  << static_cast<int>(kind) << ": " << p;
                }
            }
        }
    }
    std::cout << "fault matrix: " << held << " of " << total << " cases held\n";
    EXPECT_EQ(held, total);
}

}  // namespace
}  // namespace utaba
