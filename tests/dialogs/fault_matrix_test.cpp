// The fault-injection matrix: every command is run once to record the file steps it performs,
// then once more for every step and every kind of error, with that one step failing. Each run
// must show the message that belongs to the failed step, leave the dialog usable, and leave no
// file in a state that a safe order of writes avoids.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "dialogs/guard.h"
#include "dialogs/song_data.h"
#include "songdata/song_settings.h"
#include "support/command_scenarios.h"
#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "toolkit/file_seam.h"
#include "toolkit/settings_store.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::Exists;
using testing::ReadBytes;
using testing::WriteBytes;

using testing::CommandScenario;
using testing::Layout;
using testing::ProgramFolder;

const std::vector<uint8_t> kOldCopy(300, 0x42);

bool Is(const std::string& path, const std::string& name) {
    return path.find(name) != std::string::npos;
}

// The message that command `s` shows of its own when opening `path` fails (0: none).
int OpenMessage(const CommandScenario& s, const std::string& path, int nthOpenOfPath) {
    if (s.splice) {
        if (Is(path, "VELM_SONG.BIN"))
            return kMsgBinaryReadFailed;
        if (Is(path, "Ninshiki.csv"))
            return kMsgWordFileFailed;
        if (Is(path, "STARTUP.BIN"))
            return nthOpenOfPath == 1 ? kMsgBinaryReadFailed : kMsgProgramOpenFailed;
        return 0;
    }
    if (!s.loads.empty() && Is(path, s.loads))
        return s.loads.ends_with(".wav") ? kMsgSoundReadFailed : kMsgReadFailed;
    if (!s.record.empty()) {
        if (Is(path, s.record))
            return kMsgWriteFailed;
        if (s.jukebox && Is(path, "SONG_NO.BIN"))
            return kMsgJukeboxWriteFailed;
        if (!s.soundCopy.empty() && (Is(path, "song.wav") || Is(path, "~" + s.soundCopy + ".")))
            return kMsgSoundCopyFailed;
    }
    return 0;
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
std::vector<std::string> LeftoverNewFiles(const Layout& at) {
    std::vector<std::string> left;
    for (const std::string& folder : {at.Card(""), at.App(""), at.App("backups/")}) {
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
std::vector<std::string> Check(const CommandScenario& s, ProgramFolder& app,
                               const FileStepRecord& failed, FileErrorKind kind, int nthOpenOfPath,
                               const Bytes& mainBefore) {
    std::vector<std::string> problems;
    const auto& messages = app.Messages();
    const bool settingsFile = Is(failed.path, "Utaba.ini");
    // The copy that a Write keeps of a file before it replaces it reads the file where it
    // stands; the write itself reaches that path only by its rename and its folder's flush.
    const bool readForCopy =
        !s.splice && failed.step != FileStep::Rename && failed.step != FileStep::Flush &&
        (failed.path == app.at.Card(s.record) || failed.path == app.at.Card("SONG_NO.BIN") ||
         (!s.soundCopy.empty() && failed.path == app.at.Card(s.soundCopy)));
    const bool backupCopy = Is(failed.path, "backups") || readForCopy;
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
        const bool wentOn = s.splice ? shown(kMsgProgramWritten)
                                     : shown(kMsgWriteDone) || shown(kMsgCopyAndWriteDone);
        if (backupCopy && !wentOn)
            problems.push_back("a kept copy that failed stopped the command");
    } else if (failed.step == FileStep::Open) {
        int expected = OpenMessage(s, failed.path, nthOpenOfPath);
        if (expected && !shown(expected))
            problems.push_back("expected message " + std::to_string(expected));
        for (const auto& m : messages) {
            if (IsFileErrorText(m))
                problems.push_back("a failed open was reported as a file error: " + m.text);
        }
    } else if (!s.soundCopy.empty() &&
               (Is(failed.path, "song.wav") || Is(failed.path, s.soundCopy))) {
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
        if (GetProfileString("PROGRAM", key, "(gone)", app.at.Ini()) == "(gone)")
            problems.push_back("the settings file lost DATA_PATH");
    }
    if (GetProfileString("MODE", "MULTI", "(gone)", app.at.Ini()) == "(gone)")
        problems.push_back("the settings file lost MULTI");
    // A sound copy is the old one or a complete new one.
    Bytes copy = ReadBytes(app.at.Card("VELM_SONG.wav"));
    if (copy != kOldCopy && copy != ReadBytes(app.at.Card("song.wav")))
        problems.push_back("VELM_SONG.wav is half-written");
    for (const std::string& left : LeftoverNewFiles(app.at))
        problems.push_back("a new file was left behind: " + left);
    // The dispatch leads to the old program or to a complete new one.
    if (s.appends) {
        Bytes now = ReadBytes(app.at.Card("STARTUP.BIN"));
        const int32_t target = testing::GetLe32(now, testing::ScenarioOperandAt());
        const auto e = static_cast<int32_t>(mainBefore.size());
        if (target != testing::ScenarioOldProgramAt()) {
            const Bytes song = testing::ScenarioSongProgram();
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
        app.host->script().files.push_back(app.at.Card("AFTER.BIN"));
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
    for (const CommandScenario& s : testing::CommandScenarios()) {
        std::vector<FileStepRecord> steps;
        {
            testing::TempDir dir;
            const Layout at{dir.path().string()};
            s.lay(at);
            ProgramFolder app(at);
            s.before(app);
            FileFault record;
            ScopedFileFaults scope(record);
            s.command(app);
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
                testing::TempDir dir;
                const Layout at{dir.path().string()};
                s.lay(at);
                ProgramFolder app(at);
                s.before(app);
                const Bytes mainBefore =
                    Exists(at.Card("STARTUP.BIN")) ? ReadBytes(at.Card("STARTUP.BIN")) : Bytes{};
                FileFault fault(steps[k].step, kind, nth);
                {
                    ScopedFileFaults scope(fault);
                    s.command(app);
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
