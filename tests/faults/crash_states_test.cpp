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
// in its cache): then states must break, which shows that the check bites. The commands of the
// fault tests (start-up, close, Load, Write, the four splices) run the same way through the
// core, where Utaba.ini is written too.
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
#include "toolkit/kept_copies.h"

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

// A header 9 bytes before the handler's 0x82 (room 200): the 6 bytes of kSong written behind it
// would cover the 0x82 and the first bytes of R, so the word would jump to a wild address.
Bytes CoveringHandler() {
    constexpr int32_t a = testing::kStdR - 3 - 9;
    return testing::StandardMainImage(kNumber, a).Header(a, 200).bytes();
}
// An old program without header at R itself (measured room 32): a new header at A would lie
// over R.
Bytes MeasuredAtR() {
    constexpr int32_t a = testing::kStdR;
    testing::MainImageBuilder m = testing::StandardMainImage(kNumber, a);
    m.Put(a + 4, {0xE0}).Put(a + 5, testing::Le32Bytes(a + 40)).Put(a + 40, {0x83});
    return m.bytes();
}

// A command of the table: what lies in the folder beforehand (beside the tool's own files),
// its arguments ("@" stands for the folder), the files it must change (or, when it fails, keep
// as they were), and whether it splices into the old program at kOldAt.
struct CrashCommand {
    std::string name;
    std::map<std::string, Bytes> card;
    std::vector<std::string> args;
    std::vector<std::string> changes;  // or keeps, when `exit` is not 0
    bool splice = false;
    // The last flush of this file fails (EIO), and the command ends with `exit`.
    std::string failLastFlushOf = {};
    int exit = 0;
    // The splice is refused before it writes (its write in place would cover its own dispatch
    // code): the run changes nothing at all, so no state can break, flushes or not.
    bool refused = false;
    int32_t oldAt = kOldAt;  // where the old program of the number stands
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
         true},
        {"SpliceBehindHeader",
         with({{kMain, header}}),
         {"splice", "@/" + kMain, "--number", "30"},
         {kMain},
         true},
        {"SpliceAppend",
         with({{kMain, measured}}),
         {"splice", "@/" + kMain, "--number", "30", "--append"},
         {kMain},
         true},
        // The flush after the dispatch operand fails: the splice is undone.
        {"SpliceAppendUndone",
         with({{kMain, measured}}),
         {"splice", "@/" + kMain, "--number", "30", "--append"},
         {kMain},
         true,
         kMain,
         1},
        // The old program's room runs over the handler: the program would be written over
        // its 0x82 and the first bytes of R (behind a header), or a new header over R.
        {"SpliceOverItsHandler",
         with({{kMain, CoveringHandler()}}),
         {"splice", "@/" + kMain, "--number", "30"},
         {kMain},
         true,
         {},
         1,
         true,
         testing::kStdR - 3 - 9},
        {"SpliceNewHeaderOverR",
         with({{kMain, MeasuredAtR()}}),
         {"splice", "@/" + kMain, "--number", "30", "--overwrite"},
         {kMain},
         true,
         {},
         1,
         true,
         testing::kStdR},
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

// Where a folder keeps what the rules look at.
struct Rules {
    std::string main = kMain;        // the card's main program image
    std::string backups = kBackups;  // the folder of kept copies, with "/"
    bool splice = false;             // the command splices into `main`
    int32_t oldAt = kOldAt;          // ... for the number whose old program is here
    int32_t operandAt = testing::kStdR;
};

// The end of the old program at `at`: behind its header and room, or at its 83 (a measured
// one, which the fixtures fill with 01 bytes up to it).
size_t OldProgramEnd(const Bytes& image, int32_t at) {
    const auto a = static_cast<size_t>(at);
    if (image.at(a) == 0x81)
        return a + 9 + static_cast<size_t>(GetLe32(image, a + 5));
    size_t end = a + 5;
    while (end < image.size() && image[end] != 0x83)
        ++end;
    return end + 1;
}

// The problems of one crash state.
std::vector<std::string> Violations(const Rules& r, const FolderState& before,
                                    const FolderState& after, const FolderState& now) {
    std::vector<std::string> out;
    std::set<std::string> names;
    for (const FolderState* s : {&before, &after, &now}) {
        for (const auto& entry : s->files)
            names.insert(entry.first);
    }
    // Every file written whole: old, or whole new. A new file of the replacement that a crash
    // leaves behind is removed by the next write.
    for (const std::string& rel : names) {
        if (IsTemporaryName(rel) || rel.rfind(r.backups, 0) == 0 || (r.splice && rel == r.main))
            continue;
        const Bytes* was = Find(before, rel);
        const Bytes* fresh = Find(after, rel);
        const Bytes* is = Find(now, rel);
        if (!Same(is, was) && !Same(is, fresh))
            out.push_back(rel + " is neither the old file (" + Size(was) +
                          ") nor the whole new one (" + Size(fresh) + "): " + Size(is));
    }
    // The count file never names a song whose record or sound the command writes before they
    // are whole on the card (the robot plays SONG01 .. SONGnn): once the new count is there,
    // every song the command wrote is its whole new self.
    if (const Bytes* count = Find(now, "card/SONG_NO.BIN"); count && count->size() == 2) {
        const int songs = (*count)[0] << 8 | (*count)[1];
        const bool newCount = !Same(count, Find(before, "card/SONG_NO.BIN"));
        for (int k = 1; k <= songs && k < 60; ++k) {
            const std::string n = (k < 10 ? "0" : "") + std::to_string(k);
            for (const std::string& rel : {"card/SONG" + n + ".BIN", "card/SONG" + n + ".wav"}) {
                const Bytes* fresh = Find(after, rel);
                if (fresh && !Find(now, rel))
                    out.push_back("SONG_NO.BIN counts " + std::to_string(songs) + " songs, but " +
                                  rel + " is not there");
                else if (fresh && newCount && !Same(Find(now, rel), fresh))
                    out.push_back("the new SONG_NO.BIN counts " + std::to_string(songs) +
                                  " songs, but " + rel + " is not yet its whole new self");
            }
        }
    }
    const Bytes* old = Find(before, r.main);
    if (!old)
        return out;
    // The kept copies: those there before unchanged, a new one whole.
    bool kept = false;
    for (const auto& [rel, bytes] : now.files) {
        if (rel.rfind(r.backups, 0) != 0 || IsTemporaryName(rel) ||
            IsKeptCopyNoteName(rel.substr(r.backups.size())))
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
    const Bytes* img = Find(now, r.main);
    if (!Same(img, old) && !kept)
        out.push_back("STARTUP.BIN is not the old one and backups/ keeps no whole copy of it");
    if (!r.splice)
        return out;
    if (!img || img->size() < static_cast<size_t>(r.operandAt) + 4) {
        out.push_back("STARTUP.BIN lost its dispatch code (" + Size(img) + ")");
        return out;
    }
    const int32_t operand = GetLe32(*img, static_cast<size_t>(r.operandAt));
    const size_t oldEnd = OldProgramEnd(*old, r.oldAt);
    const bool oldIntact =
        operand == r.oldAt && img->size() >= oldEnd &&
        std::equal(old->begin() + r.oldAt, old->begin() + static_cast<ptrdiff_t>(oldEnd),
                   img->begin() + r.oldAt);
    if (!oldIntact && !WholeNewProgramAt(*img, operand))
        out.push_back("the dispatch operand names " + Hex(operand) +
                      ": neither the old program with its bytes intact nor a whole new program");
    return out;
}

struct Verdict {
    size_t calls = 0;
    size_t callsOnMain = 0;  // recorded changes of STARTUP.BIN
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

// Builds every crash state from `record` of a run that took the folder from `before` to
// `after`, and checks each by `rules`.
void Judge(const Rules& rules, const FolderState& before, const FolderState& after,
           const std::string& record, Verdict& v) {
    try {
        CrashModel model(before, ReadDiskRecord(record));
        v.calls = model.Ops().size();
        for (const DiskOp& op : model.Ops()) {
            ++v.callsByKind[Describe(op).substr(0, Describe(op).find(' '))];
            v.callsOnMain += op.path == rules.main || op.from == rules.main;
        }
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
            return;
        }
        v.figures = model.ForEachState([&](const CrashState& s) {
            const std::vector<std::string> problems = Violations(rules, before, after, *s.files);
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

// The environment of a run under the shim watching `root`, with `more`.
std::map<std::string, std::string> ShimEnv(const std::string& root,
                                           const std::map<std::string, std::string>& more) {
    std::map<std::string, std::string> env = {{"LD_PRELOAD", UTABA_SHIM_PATH},
                                              {"UTABA_SHIM_DIR", root}};
    env.insert(more.begin(), more.end());
    // A sanitizer runtime that is not first in the list of libraries is fine here.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    return env;
}

// Runs `c` in `root` under the shim, counting from the start, with `more` in the environment.
ChildResult RunUnderShim(const CrashCommand& c, const std::string& root,
                         std::map<std::string, std::string> more) {
    more["UTABA_SHIM_ARMED"] = "1";
    const std::map<std::string, std::string> env = ShimEnv(root, more);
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
    const FolderState after = ReadFolder(root, {kTool});
    for (const std::string& rel : c.changes) {
        if (c.exit == 0 && Same(Find(before, rel), Find(after, rel)))
            v.error += rel + " was not changed by the command\n";
        if (c.exit != 0 && !Same(Find(before, rel), Find(after, rel)))
            v.error += rel + " was not put back after the command failed\n";
    }
    Rules rules;
    rules.splice = c.splice;
    rules.oldAt = c.oldAt;
    Judge(rules, before, after, box.File("record"), v);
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
    if (GetParam().refused) {
        EXPECT_EQ(v.calls, 0u) << "a refused splice changes nothing on the disk";
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, CrashStates, ::testing::ValuesIn(Commands()),
                         [](const auto& info) { return info.param.name; });

// The commands that write, on a system that drops every flush: crash states must break, or the
// check above could not see a missing flush. A refused splice has nothing to flush.
class CrashStatesWithoutFlushes : public ::testing::TestWithParam<CrashCommand> {};

TEST_P(CrashStatesWithoutFlushes, BreakTheCard) {
    const Verdict v = RunCommand(GetParam(), true);
    ASSERT_EQ(v.error, "");
    std::cout << Figures(GetParam().name + " without flushes", v);
    EXPECT_GT(v.violating, 0u);
}

std::vector<CrashCommand> WritingCommands() {
    std::vector<CrashCommand> writing;
    for (const CrashCommand& c : Commands()) {
        if (!c.refused)
            writing.push_back(c);
    }
    return writing;
}

INSTANTIATE_TEST_SUITE_P(Commands, CrashStatesWithoutFlushes,
                         ::testing::ValuesIn(WritingCommands()),
                         [](const auto& info) { return info.param.name; });

// The commands of the fault tests (support/command_scenarios.h) as the window runs them, over
// the core (the fault driver, which arms the shim for the command alone): besides the card
// they write Utaba.ini and keep their copies in app/backups/.
Verdict RunScenario(const std::string& name, bool dropFlushes) {
    Verdict v;
    const Scenario* scenario = FindScenario(name);
    testing::TempDir box;
    const std::string root = fs::canonical(box.path()).string() + "/t";
    scenario->lay(Layout{root});
    // The folder as the command finds it: what the user did before it is done once more, the
    // same way, in the recorded run.
    RunChild({UTABA_FAULT_DRIVER, name, root, "--before-only"}, {});
    const FolderState before = ReadFolder(root);
    std::map<std::string, std::string> more = {{"UTABA_SHIM_RECORD", box.File("record")}};
    if (dropFlushes)
        more["UTABA_SHIM_NO_FLUSH"] = "1";
    const ChildResult run = RunChild({UTABA_FAULT_DRIVER, name, root}, ShimEnv(root, more));
    if (!run.exited || run.status != 0) {
        v.error = name + " did not run to its end: " + run.output;
        return v;
    }
    Rules rules;
    rules.backups = "app/backups/";
    rules.splice = scenario->splice;
    rules.oldAt = testing::ScenarioOldProgramAt();
    rules.operandAt = testing::ScenarioOperandAt();
    Judge(rules, before, ReadFolder(root), box.File("record"), v);
    return v;
}

// The commands that write: they must break without flushes.
bool Writes(const Scenario& s) {
    return s.splice || s.closes || !s.record.empty() || s.jukebox || !s.restores.empty();
}

std::vector<std::string> ScenarioNames(bool writersOnly) {
    std::vector<std::string> names;
    for (const Scenario& s : Scenarios()) {
        if (!writersOnly || Writes(s))
            names.push_back(s.name);
    }
    return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    return name;
}

class CoreCrashStates : public ::testing::TestWithParam<std::string> {};

TEST_P(CoreCrashStates, EveryStateKeepsTheFolderWhole) {
    const Verdict v = RunScenario(GetParam(), false);
    ASSERT_EQ(v.error, "");
    std::cout << Figures(GetParam(), v);
    EXPECT_EQ(v.violating, 0u) << Join(v.examples, "");
    if (FindScenario(GetParam())->refused) {
        EXPECT_EQ(v.callsOnMain, 0u) << "a refused splice changes nothing of STARTUP.BIN";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CoreCrashStates, ::testing::ValuesIn(ScenarioNames(false)),
                         TestName);

class CoreCrashStatesWithoutFlushes : public ::testing::TestWithParam<std::string> {};

TEST_P(CoreCrashStatesWithoutFlushes, Break) {
    const Verdict v = RunScenario(GetParam(), true);
    ASSERT_EQ(v.error, "");
    std::cout << Figures(GetParam() + " without flushes", v);
    EXPECT_GT(v.violating, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CoreCrashStatesWithoutFlushes,
                         ::testing::ValuesIn(ScenarioNames(true)), TestName);

}  // namespace
}  // namespace utaba::faults
