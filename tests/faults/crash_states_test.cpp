// Crash states of real utaba-card commands: each command runs once, in a folder of its own,
// under the preload shim's recording mode, which writes down what every system call changed
// on the disk. From the folder before the run and that record, crash_model.h builds every
// state that a pulled card or a power loss could leave, at every point of the run, and each
// state is checked here: every file written whole is its old or its whole new self, the count
// file counts no song that is not there, STARTUP.BIN's dispatch operand names the old program
// with its bytes intact or a whole new program, and whenever STARTUP.BIN is not the old one,
// backups/ holds a whole copy of the old one under its final name. An appended splice whose
// last flush fails runs too: its undo must keep these rules at every point as well.
//
// The same commands run once more with flushes dropped by the shim (a system that keeps them
// in its cache): then states must break, which shows that the check bites.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "faults/card_check.h"
#include "faults/card_scenarios.h"
#include "faults/child_process.h"
#include "faults/crash_model.h"
#include "support/fixture_bytes.h"
#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"

namespace utaba::faults {
namespace {

namespace fs = std::filesystem;
using testing::GetLe32;

// The old program stands where the song program written over it crosses a block edge
// (0x2200), so that a write in place can tear.
constexpr int32_t kOldAt = 0x21F4;
constexpr int32_t kNumber = 30;
const std::string kMain = "card/STARTUP.BIN";
const std::string kBackups = "tool/backups/";
const std::string kTool = "tool/utaba-card";
const std::string kKeptCopy = "20261222-071502-123-00000000-STARTUP.BIN";

const Bytes kSong = testing::ProgramBuilder().Jump(5).End().bytes();               // one address
const Bytes kMulti = testing::ProgramBuilder().End().End().Jump(7).End().bytes();  // one address
const Bytes kOneSecond = testing::WavFile(8000, 1, 16000);
const Bytes kTwoSeconds = testing::WavFile(8000, 1, 32000);

// The old programs are bytes 01 behind their first instruction, so that a byte that is
// neither old nor new shows.
Bytes BehindHeader(int32_t room) {
    return testing::StandardMainImage(kNumber, kOldAt)
        .Header(kOldAt, room)
        .Fill(kOldAt + 9, room, 0x01)
        .bytes();
}
Bytes Measured(int32_t room) {
    return testing::StandardMainImage(kNumber, kOldAt)
        .MeasuredProgram(kOldAt, room)
        .Fill(kOldAt + 5, room + 3, 0x01)
        .bytes();
}

// A command of the table: what lies in the folder beforehand (beside the tool's own files),
// its arguments ("@" stands for the folder), the files it must change (or, when it fails, keep
// as they were), and, for a splice, the room of the old program at kOldAt.
struct CrashCommand {
    std::string name;
    std::map<std::string, Bytes> card;
    std::vector<std::string> args;
    std::vector<std::string> changes;  // or keeps, when `exit` is not 0
    int32_t oldRoom = -1;  // a splice: the old program is kOldAt .. kOldAt + 9 + oldRoom
    // The last flush of this file fails (EIO), and the command ends with `exit`.
    std::string failLastFlushOf = {};
    int exit = 0;
};

std::vector<CrashCommand> Commands() {
    const Bytes header = BehindHeader(200);
    const Bytes measured = Measured(50);
    const Bytes spliced = testing::With(header, kOldAt + 9, testing::Moved(kSong, kOldAt + 9));
    const std::map<std::string, Bytes> records = {
        {"card/SONG_DATA.BIN", Bytes(16, 7)},
        {"card/SONG01.BIN", testing::Record({0, 5, 0, 30, 175, 70, 0})},
        {"card/SONG01.wav", Bytes(300, 0x42)},
        {"card/SONG_NO.BIN", Bytes{0, 1}},
    };
    auto with = [&](std::map<std::string, Bytes> more) {
        more.insert(records.begin(), records.end());
        return more;
    };
    return {
        {"Record",
         records,
         {"record", "@/card/SONG_DATA.BIN", "--sound", "@/a.wav"},
         {"card/SONG_DATA.BIN", "card/VELM_SONG.wav"}},
        {"Jukebox",
         records,
         {"jukebox", "@/card", "@/a.wav", "@/b.wav"},
         {"card/SONG01.BIN", "card/SONG01.wav", "card/SONG02.BIN", "card/SONG02.wav",
          "card/SONG_NO.BIN"}},
        {"SpliceOverwrite",
         with({{kMain, measured}}),
         {"splice", "@/" + kMain, "--number", "30", "--overwrite"},
         {kMain},
         50},
        {"SpliceBehindHeader",
         with({{kMain, header}}),
         {"splice", "@/" + kMain, "--number", "30"},
         {kMain},
         200},
        {"SpliceAppend",
         with({{kMain, measured}}),
         {"splice", "@/" + kMain, "--number", "30", "--append"},
         {kMain},
         50},
        // The flush after the dispatch operand fails: the splice is undone.
        {"SpliceAppendUndone",
         with({{kMain, measured}}),
         {"splice", "@/" + kMain, "--number", "30", "--append"},
         {kMain},
         50,
         kMain,
         1},
        {"Restore",
         with({{kMain, spliced}, {kBackups + kKeptCopy, header}}),
         {"restore", "@/" + kMain, "--from", kKeptCopy},
         {kMain}},
    };
}

void PrintTo(const CrashCommand& c, std::ostream* out) {
    *out << c.name;
}

const Bytes* Find(const FolderState& s, const std::string& rel) {
    auto it = s.files.find(rel);
    return it == s.files.end() ? nullptr : &it->second;
}

bool Same(const Bytes* a, const Bytes* b) {
    return (!a && !b) || (a && b && *a == *b);
}

std::string Size(const Bytes* b) {
    return b ? std::to_string(b->size()) + " bytes" : "missing";
}

std::string Hex(int64_t value) {
    std::ostringstream out;
    out << "0x" << std::uppercase << std::hex << value;
    return out.str();
}

// A whole new program at `at`: a header that starts it at at + 9, and the song program moved
// there.
bool WholeNewProgramAt(const Bytes& img, int64_t at) {
    const Bytes moved = testing::Moved(kSong, static_cast<int32_t>(at + 9));
    if (at < 0 || img.size() < static_cast<size_t>(at) + 9 + moved.size())
        return false;
    const auto a = static_cast<size_t>(at);
    return img[a] == 0x81 && GetLe32(img, a + 1) == at + 9 &&
           GetLe32(img, a + 5) >= static_cast<int32_t>(moved.size()) &&
           std::equal(moved.begin(), moved.end(), img.begin() + static_cast<ptrdiff_t>(a + 9));
}

// The problems of one crash state.
std::vector<std::string> Violations(const CrashCommand& c, const FolderState& before,
                                    const FolderState& after, const FolderState& now) {
    std::vector<std::string> out;
    const bool splice = c.oldRoom >= 0;
    std::set<std::string> names;
    for (const FolderState* s : {&before, &after, &now}) {
        for (const auto& entry : s->files)
            names.insert(entry.first);
    }
    // Every file written whole: old, or whole new. A new file of the replacement that a crash
    // leaves behind is removed by the next write.
    for (const std::string& rel : names) {
        if (IsTemporaryName(rel) || rel.rfind(kBackups, 0) == 0 || (splice && rel == kMain))
            continue;
        const Bytes* was = Find(before, rel);
        const Bytes* fresh = Find(after, rel);
        const Bytes* is = Find(now, rel);
        if (!Same(is, was) && !Same(is, fresh))
            out.push_back(rel + " is neither the old file (" + Size(was) +
                          ") nor the whole new one (" + Size(fresh) + "): " + Size(is));
    }
    // The count file never names a song whose record or sound the command writes before they
    // are on the card (the robot plays SONG01 .. SONGnn).
    if (const Bytes* count = Find(now, "card/SONG_NO.BIN"); count && count->size() == 2) {
        const int songs = (*count)[0] << 8 | (*count)[1];
        for (int k = 1; k <= songs && k < 60; ++k) {
            const std::string n = (k < 10 ? "0" : "") + std::to_string(k);
            for (const std::string& rel : {"card/SONG" + n + ".BIN", "card/SONG" + n + ".wav"}) {
                if (Find(after, rel) && !Find(now, rel))
                    out.push_back("SONG_NO.BIN counts " + std::to_string(songs) + " songs, but " +
                                  rel + " is not there");
            }
        }
    }
    const Bytes* old = Find(before, kMain);
    if (!old)
        return out;
    // The kept copies: those there before unchanged, a new one whole.
    bool kept = false;
    for (const auto& [rel, bytes] : now.files) {
        if (rel.rfind(kBackups, 0) != 0 || IsTemporaryName(rel))
            continue;
        kept = kept || bytes == *old;
        const Bytes* was = Find(before, rel);
        if (was && bytes != *was)
            out.push_back("the kept copy " + rel + " changed");
        else if (!was && bytes != *old)
            out.push_back(
                "a new kept copy in backups/ stands under its final name but is not a "
                "whole copy of the old STARTUP.BIN (" +
                Size(&bytes) + ")");
    }
    const Bytes* img = Find(now, kMain);
    if (!Same(img, old) && !kept)
        out.push_back("STARTUP.BIN is not the old one and backups/ keeps no whole copy of it");
    if (!splice)
        return out;
    if (!img || img->size() < static_cast<size_t>(testing::kStdR) + 4) {
        out.push_back("STARTUP.BIN lost its dispatch code (" + Size(img) + ")");
        return out;
    }
    const int32_t operand = GetLe32(*img, testing::kStdR);
    const auto oldEnd = static_cast<size_t>(kOldAt + 9 + c.oldRoom);
    const bool oldIntact =
        operand == kOldAt && img->size() >= oldEnd &&
        std::equal(old->begin() + kOldAt, old->begin() + static_cast<ptrdiff_t>(oldEnd),
                   img->begin() + kOldAt);
    if (!oldIntact && !WholeNewProgramAt(*img, operand))
        out.push_back("the dispatch operand names " + Hex(operand) +
                      ": neither the old program with its bytes intact nor a whole new program");
    return out;
}

struct Verdict {
    size_t calls = 0;
    std::map<std::string, size_t> callsByKind;
    CrashFigures figures;
    size_t violating = 0;                  // states with a problem
    std::map<std::string, size_t> broken;  // problem -> states
    std::vector<std::string> examples;     // for each problem, the first state that shows it
    std::string error;                     // the run itself went wrong
};

std::string Join(const std::vector<std::string>& lines, const std::string& indent) {
    std::string text;
    for (const std::string& line : lines)
        text += indent + line + "\n";
    return text;
}

// Lays out the folder `root`: the tool with the robot maker's files beside it, two sounds, and
// the command's card.
void Lay(const CrashCommand& c, const std::string& root) {
    auto put = [&](const std::string& rel, const Bytes& bytes) {
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        testing::WriteBytes(root + "/" + rel, bytes);
    };
    fs::create_directories(root + "/card");
    fs::create_directories(root + "/tool");
    fs::copy_file(UTABA_CARD_EXE, root + "/" + kTool);
    put("tool/VELM2/VELM_SONG.BIN", kSong);
    put("tool/VELM2/VELM_MULTI.BIN", kMulti);
    const std::string words = "flags,word,a,b,number,c,d\r\n32,歌って,a,b,30,c,d\r\n";
    put("tool/Ninshiki.csv", Bytes(words.begin(), words.end()));
    put("a.wav", kOneSecond);
    put("b.wav", kTwoSeconds);
    for (const auto& [rel, bytes] : c.card)
        put(rel, bytes);
}

// Runs `c` in `root` under the shim with `more` in the environment.
ChildResult RunUnderShim(const CrashCommand& c, const std::string& root,
                         const std::map<std::string, std::string>& more) {
    std::map<std::string, std::string> env = {
        {"LD_PRELOAD", UTABA_SHIM_PATH}, {"UTABA_SHIM_DIR", root}, {"UTABA_SHIM_ARMED", "1"}};
    env.insert(more.begin(), more.end());
    // A sanitizer runtime that is not first in the list of libraries is fine here.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    std::vector<std::string> argv = {root + "/" + kTool};
    for (std::string arg : c.args) {
        if (arg.rfind("@", 0) == 0)
            arg = root + arg.substr(1);
        argv.push_back(arg);
    }
    return RunChild(argv, env, 60);
}

// The number of the last flush of `rel` among the calls of `c`, counted in a run of its own.
long LastFlushOf(const CrashCommand& c, const std::string& root, const std::string& rel) {
    Lay(c, root);
    const std::string log = root + ".log";
    RunUnderShim(c, root, {{"UTABA_SHIM_LOG", log}});
    long last = 0;
    for (const Call& call : ReadCallLog(log)) {
        if ((call.call == "fsync" || call.call == "fdatasync") && call.path == root + "/" + rel)
            last = call.n;
    }
    return last;
}

// Runs `c` under the recording shim (flushes dropped when `dropFlushes`) and checks every
// crash state.
Verdict RunCommand(const CrashCommand& c, bool dropFlushes) {
    Verdict v;
    testing::TempDir box;
    const std::string base = fs::canonical(box.path()).string();
    const std::string root = base + "/t";
    std::map<std::string, std::string> env = {{"UTABA_SHIM_RECORD", box.File("record")}};
    if (dropFlushes)
        env["UTABA_SHIM_NO_FLUSH"] = "1";
    if (!c.failLastFlushOf.empty()) {
        const long n = LastFlushOf(c, base + "/count", c.failLastFlushOf);
        if (n == 0) {
            v.error = "no flush of " + c.failLastFlushOf;
            return v;
        }
        env["UTABA_SHIM_NTH"] = std::to_string(n);
        env["UTABA_SHIM_ACTION"] = "eio";
    }
    Lay(c, root);
    const FolderState before = ReadFolder(root, {kTool});
    const ChildResult run = RunUnderShim(c, root, env);
    if (!run.exited || run.status != c.exit) {
        v.error = "utaba-card " + c.args[0] + " ended with " +
                  (run.exited ? "status " + std::to_string(run.status)
                              : "signal " + std::to_string(run.signal)) +
                  ": " + run.output;
        return v;
    }
    const std::string record = box.File("record");
    const FolderState after = ReadFolder(root, {kTool});
    for (const std::string& rel : c.changes) {
        if (c.exit == 0 && Same(Find(before, rel), Find(after, rel)))
            v.error += rel + " was not changed by the command\n";
        if (c.exit != 0 && !Same(Find(before, rel), Find(after, rel)))
            v.error += rel + " was not put back after the command failed\n";
    }
    try {
        CrashModel model(before, ReadDiskRecord(record));
        v.calls = model.Ops().size();
        for (const DiskOp& op : model.Ops())
            ++v.callsByKind[Describe(op).substr(0, Describe(op).find(' '))];
        // The record must hold every change: replayed in full it gives the folder as it is.
        if (model.Final() != after) {
            const FolderState replayed = model.Final();
            v.error += "the record replayed does not give the folder after the run:";
            for (const auto& [rel, bytes] : after.files) {
                if (!Same(Find(replayed, rel), &bytes))
                    v.error += " " + rel;
            }
            for (const auto& [rel, bytes] : replayed.files) {
                if (!Find(after, rel))
                    v.error += " +" + rel;
            }
            return v;
        }
        v.figures = model.ForEachState([&](const CrashState& s) {
            const std::vector<std::string> problems = Violations(c, before, after, *s.files);
            if (problems.empty())
                return;
            ++v.violating;
            bool fresh = false;
            for (const std::string& p : problems)
                fresh = v.broken[p]++ == 0 || fresh;
            if (!fresh)
                return;
            const size_t n = s.issued;
            v.examples.push_back("crash after call " + std::to_string(n) + " of " +
                                 std::to_string(v.calls) +
                                 (n ? " (" + Describe(model.Ops()[n - 1]) + ")" : "") + "\n" +
                                 "  of the calls not yet durable:\n" + Join(s.pending(), "    ") +
                                 "  broken:\n" + Join(problems, "    "));
        });
    } catch (const std::exception& e) {
        v.error += e.what();
    }
    return v;
}

std::string Figures(const std::string& name, const Verdict& v) {
    std::ostringstream out;
    out << name << ": " << v.calls << " calls recorded (";
    bool first = true;
    for (const auto& [kind, count] : v.callsByKind) {
        out << (first ? "" : ", ") << kind << " " << count;
        first = false;
    }
    out << "), " << v.figures.crashPoints << " crash points (" << v.figures.sampledPoints
        << " sampled), " << v.figures.statesBuilt << " states built, " << v.figures.distinctStates
        << " distinct, " << v.violating << " with a problem\n";
    for (const auto& [problem, states] : v.broken)
        out << "  " << states << " states: " << problem << "\n";
    return out.str();
}

class CrashStates : public ::testing::TestWithParam<CrashCommand> {};

TEST_P(CrashStates, EveryStateKeepsTheCardWhole) {
    const Verdict v = RunCommand(GetParam(), false);
    ASSERT_EQ(v.error, "");
    std::cout << Figures(GetParam().name, v);
    EXPECT_EQ(v.violating, 0u) << Join(v.examples, "");
}

// The same command on a system that drops every flush: crash states must break, or the check
// above could not see a missing flush.
TEST_P(CrashStates, BreaksWhenFlushesAreDropped) {
    const Verdict v = RunCommand(GetParam(), true);
    ASSERT_EQ(v.error, "");
    std::cout << Figures(GetParam().name + " without flushes", v);
    EXPECT_GT(v.violating, 0u);
}

INSTANTIATE_TEST_SUITE_P(Commands, CrashStates, ::testing::ValuesIn(Commands()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace utaba::faults
