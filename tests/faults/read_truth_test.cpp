// utaba-card inspect and restore under system-call faults: every file or folder that could not
// be read is named on the output with the error that happened, and the exit status is 1. Each
// file is opened once, so no second open can fail after a first one read the file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "faults/child_process.h"
#include "platform/cli/console.h"
#include "res/messages.h"
#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/kept_copies.h"

namespace utaba::faults {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// A watched call of a counting run.
struct Call {
    // The shim counts from 1 after arming, so this number can go back as UTABA_SHIM_NTH to hit the
    // same call in a later run, provided that run makes the same calls in the same order.
    long n = 0;
    std::string call;
    std::string path;
};

// Accepts the plain and the relative form alike, so a case can say "open" without depending on
// which one the program or its library uses for that file.
bool IsOpen(const std::string& call) {
    return call == "open" || call == "openat" || call == "open64" || call == "openat64";
}

// Empty lines in the middle are kept, but a final newline adds none: "a\n\nb\n" gives "a", "",
// "b", and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ReadTruth : public ::testing::Test {
  protected:
    // The files are laid out by the test process, which is not running under the shim, so none of
    // this work is counted. `main` has to be set before `copy`, whose name contains a tag computed
    // from it.
    ReadTruth() {
        root = dir.path().string();
        fs::create_directories(root + "/card");
        fs::create_directories(root + "/tool/VELM2");
        // The tool runs from a copy inside `root`: the messages expected below name its word list,
        // programs and backups under this folder, and being under the watched folder makes their
        // calls countable too.
        fs::copy_file(UTABA_CARD_EXE, root + "/tool/utaba-card");
        testing::WriteBytes(root + "/tool/VELM2/VELM_SONG.BIN",
                            testing::ProgramBuilder().Jump(5).End().bytes());
        testing::WriteBytes(root + "/tool/VELM2/VELM_MULTI.BIN",
                            testing::ProgramBuilder().End().End().Jump(7).End().bytes());
        testing::WriteText(root + "/tool/Ninshiki.csv", "flags,word,a,b,number\r\n32,x,a,b,30\r\n");
        testing::WriteBytes(root + "/card/SONG01.BIN", Bytes(16, 1));
        testing::WriteBytes(root + "/card/SONG01.wav", testing::WavFile(8000, 1, 16000));
        testing::WriteBytes(root + "/card/SONG_NO.BIN", {0, 1});
        main = root + "/card/STARTUP.BIN";
        testing::WriteBytes(
            main, testing::StandardMainImage(30).Header(testing::kStdProgramAt, 200).bytes());
        // A kept copy of STARTUP.BIN, with its note.
        copy =
            root + "/tool/backups/20261222-071502-123Z-" + KeptCopySourceTag(main) + "-STARTUP.BIN";
        fs::create_directories(root + "/tool/backups");
        testing::WriteBytes(copy, testing::ReadBytes(main));
        testing::WriteText(
            root + "/tool/backups/20261222-071502-123Z-" + KeptCopySourceTag(main) + ".from",
            main + "\n");
    }

    // Only a leading "@" is replaced: "@/card" becomes `root` + "/card", while "--list" passes
    // unchanged.
    std::vector<std::string> Argv(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {root + "/tool/utaba-card"};
        for (const std::string& arg : args)
            argv.push_back(arg.rfind("@", 0) == 0 ? root + arg.substr(1) : arg);
        return argv;
    }

    // `env` is taken by value and the settings below overwrite the caller's entries of the same
    // name. Callers add what varies: the log, or the call to fail and the action.
    ChildResult Run(const std::vector<std::string>& args,
                    std::map<std::string, std::string> env = {}) const {
        env["LD_PRELOAD"] = UTABA_SHIM_PATH;
        env["UTABA_SHIM_DIR"] = root;
        // Counting starts as soon as the shim is loaded, so calls made before the command itself
        // begins are numbered as well.
        env["UTABA_SHIM_ARMED"] = "1";
        // Without this the shim lets opendir through uncounted, and the cases that fail a folder
        // listing would find no call to fail.
        env["UTABA_SHIM_LISTINGS"] = "1";
        const char* asan = std::getenv("ASAN_OPTIONS");
        // The address sanitizer objects when another library is loaded ahead of its runtime, as a
        // preloaded shim is. The option goes last so that it wins over an earlier setting of the
        // same name.
        env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
        return RunChild(Argv(args), env);
    }

    // The watched calls of a run of `args` without a fault.
    std::vector<Call> Calls(const std::vector<std::string>& args) const {
        // The log gets a folder of its own, so a counting run leaves no extra file under `root`
        // that a later run could meet.
        testing::TempDir scratch;
        const std::string log = scratch.File("log");
        // No UTABA_SHIM_NTH is given, so no call is acted on. The command still does its real
        // work, and a splice may change STARTUP.BIN; the caller has to put that back.
        Run(args, {{"UTABA_SHIM_LOG", log}});
        std::vector<Call> calls;
        for (const std::string& line : SplitLines(ReadWholeFile(log))) {
            std::istringstream fields(line);
            Call c;
            std::string n;
            // A log line has five fields and the first three are used:
            // "12\topen\t/x/card/SONG01.BIN\t\t0" gives n = 12, call "open" and that path. The
            // second path and the number of the open are dropped.
            std::getline(fields, n, '\t');
            std::getline(fields, c.call, '\t');
            std::getline(fields, c.path, '\t');
            c.n = std::stol(n);
            calls.push_back(c);
        }
        return calls;
    }

    testing::TempDir dir;
    std::string root, main, copy;
};

// Every call of inspect and of restore --list failed in turn: the run fails, and a line names
// the file or folder of that call with a reason. A short read changes nothing at all.
TEST_F(ReadTruth, EveryFailedCallIsNamedAndFails) {
    // Each row needs at least two arguments, since the trace below reads args[1]. The folder is
    // not laid out again between runs, so the commands here must be ones that leave it as it was.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"inspect", "@/card"},
             {"inspect", "@/card/SONG01.BIN"},
             {"inspect", "@/card/STARTUP.BIN", "--json"},
             {"restore", "--list"},
         }) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        // This run proves that the files are good without a fault, and its output is the reference
        // for the short reads.
        const ChildResult clean = Run(args);
        ASSERT_EQ(clean.status, 0) << clean.output;
        const std::vector<Call> calls = Calls(args);
        // With no calls the loop below would do nothing and the test would pass without having
        // tested anything, for example if the shim was not loaded.
        ASSERT_FALSE(calls.empty());
        for (const Call& c : calls) {
            // "eio" refuses the call, while "after" lets it do its work and then reports EIO, so a
            // result must not be used just because data arrived.
            for (const char* action : {"eio", "after", "short"}) {
                SCOPED_TRACE(std::to_string(c.n) + " " + c.call + " " + c.path + " " + action);
                const ChildResult r = Run(
                    args, {{"UTABA_SHIM_NTH", std::to_string(c.n)}, {"UTABA_SHIM_ACTION", action}});
                ASSERT_TRUE(r.exited) << r.output;
                // The shim halves a transfer of two bytes or more, so a read of 16 bytes returns
                // at most 8 and the program has to ask for the rest. Other calls, such as an open,
                // run unchanged under this action.
                if (std::string(action) == "short") {
                    EXPECT_EQ(r.status, 0);
                    EXPECT_EQ(r.output, clean.output);
                    continue;
                }
                EXPECT_EQ(r.status, 1) << r.output;
                // A message line (not the listing's, nor the JSON's) with the path and more.
                bool named = false;
                for (const std::string& line : SplitLines(r.output)) {
                    // The line must go on after the path: "utaba-card inspect: /t/card/SONG01.BIN:
                    // Input/output error" counts, a line that ends with the path does not. The
                    // test for an empty line comes before line[0] is looked at.
                    const size_t at = line.find(c.path);
                    named = named || (!line.empty() && line[0] != ' ' && at != std::string::npos &&
                                      line.size() > at + c.path.size());
                }
                EXPECT_TRUE(named) << r.output;
            }
        }
    }
}

struct TruthCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    // The call that fails: the first of `call` ("open" for any open) on a path ending in `at`;
    // none when empty.
    std::string call;
    // Compared with the end of the logged path, so "/card" picks the folder itself and not a file
    // in it.
    std::string at;
    const char* action;
    int exit;
    // A line ending in "*" is matched by its beginning only, for text whose rest is not fixed
    // here; otherwise the whole line must be equal.
    std::vector<std::string> lines;    // lines the output holds ("@" for the folder)
    std::vector<std::string> notHeld;  // beginnings of lines it must not hold
    // Relative to the test's folder, starting with "/" and without "@". The file is written back
    // after the case.
    std::string removed = "";          // a file taken away first
};

// Replaces each "@" wherever it stands, unlike Argv, because messages carry the path in the
// middle: "utaba-card inspect: @/card: ...".
std::string At(const std::string& root, const std::string& text) {
    std::string out;
    for (char ch : text)
        out += ch == '@' ? root : std::string(1, ch);
    return out;
}

TEST_F(ReadTruth, AReasonIsTheErrorThatHappened) {
    using cli::MessageText;
    // Each text is copied into a string at once, as a later strerror call may reuse the buffer of
    // an earlier one.
    const std::string eio = std::strerror(EIO), eacces = std::strerror(EACCES);
    // This hint belongs to a file that is absent. The cases where the file is there but unreadable
    // list it as a line that must not appear.
    const std::string maker = "utaba-card: the robot maker's files";
    const std::string copyName = fs::path(copy).filename().string();
    const TruthCase cases[] = {
        {"a card folder that cannot be listed",
         {"inspect", "@/card"},
         "opendir",
         "/card",
         "eacces",
         1,
         {"utaba-card inspect: @/card: " + eacces},
         {"utaba-card inspect: @/card holds no card files"}},
        {"a word list that is there but cannot be read",
         {"inspect", "@/card"},
         "open",
         "Ninshiki.csv",
         "eio",
         1,
         {MessageText(res::kMsgWordFileFailed) + ": @/tool/Ninshiki.csv: " + eio},
         {maker}},
        {"a record whose lock fails",
         {"inspect", "@/card"},
         "flock",
         "SONG01.BIN",
         "eio",
         1,
         {"utaba-card inspect: @/card/SONG01.BIN: " + eio, "  unreadable: " + eio},
         {"  unreadable: not a record of 16 bytes", "  unreadable: in use"}},
        {"the one file asked for, refused",
         {"inspect", "@/card/SONG01.BIN"},
         "open",
         "SONG01.BIN",
         "eacces",
         1,
         {MessageText(res::kMsgFileErrorBase + 5, At(root, "@/card/SONG01.BIN")) + ": " + eacces},
         {}},
        {"a sound copy whose read fails",
         {"inspect", "@/card"},
         "read",
         "SONG01.wav",
         "eio",
         1,
         {"  sound SONG01.wav: unreadable: " + eio},
         {"  sound SONG01.wav: no length in its header"}},
        {"backups/ that cannot be listed",
         {"restore", "--list"},
         "opendir",
         "/tool/backups",
         "eio",
         1,
         {"utaba-card restore: @/tool/backups: " + eio},
         {"utaba-card restore: @/tool/backups: Is a directory"}},
        {"a kept copy that is there but cannot be opened",
         {"restore", "@/card/STARTUP.BIN", "--from", copyName},
         "open",
         copyName,
         "eacces",
         1,
         {MessageText(res::kMsgFileErrorBase + 5, copy) + ": " + eacces},
         {MessageText(res::kMsgFileErrorBase + 2, copy)}},
        {"a song program that is there but cannot be read",
         {"splice", "@/card/STARTUP.BIN", "--number", "30", "--append"},
         "open",
         "VELM_SONG.BIN",
         "eio",
         1,
         {MessageText(res::kMsgBinaryReadFailed) + ": @/tool/VELM2/VELM_SONG.BIN: " + eio},
         {maker}},
        {"a song program that is not there",
         {"splice", "@/card/STARTUP.BIN", "--number", "30", "--append"},
         "",
         "",
         "",
         1,
         {MessageText(res::kMsgBinaryReadFailed) + ": @/tool/VELM2/VELM_SONG.BIN: *", maker + "*"},
         {},
         "/tool/VELM2/VELM_SONG.BIN"},
    };
    // The bytes each case starts from and must end with. The cases share one folder, so whatever a
    // case changes has to be undone before the next.
    const std::vector<uint8_t> image = testing::ReadBytes(main);
    for (const TruthCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.removed.empty())
            fs::remove(root + c.removed);
        std::map<std::string, std::string> env;
        if (!c.call.empty()) {
            // Stays 0 when no logged call matches. The first match is taken, so a later call on
            // the same path is not the one that fails.
            long n = 0;
            for (const Call& call : Calls(c.args)) {
                const bool same = c.call == "open" ? IsOpen(call.call) : call.call == c.call;
                if (same && call.path.ends_with(c.at)) {
                    n = call.n;
                    break;
                }
            }
            // The shim takes 0 as "act on nothing", so going on would test a run without a fault.
            ASSERT_GT(n, 0) << "no " << c.call << " of " << c.at;
            testing::WriteBytes(main, image);  // the counting run may have written it
            env = {{"UTABA_SHIM_NTH", std::to_string(n)}, {"UTABA_SHIM_ACTION", c.action}};
        }
        // For a case without a call `env` is empty, and the run meets no fault but the missing
        // file.
        const ChildResult r = Run(c.args, env);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, c.exit) << r.output;
        const std::vector<std::string> lines = SplitLines(r.output);
        for (const std::string& want : c.lines) {
            const std::string expected = At(root, want);
            const bool prefix = !expected.empty() && expected.back() == '*';
            const std::string head = prefix ? expected.substr(0, expected.size() - 1) : expected;
            bool found = false;
            for (const std::string& line : lines)
                found = found || (prefix ? line.rfind(head, 0) == 0 : line == head);
            EXPECT_TRUE(found) << "no line " << expected << " in\n" << r.output;
        }
        // rfind from position 0 returns 0 exactly when the line begins with the unwanted text, so
        // the same words further along a line are allowed.
        for (const std::string& bad : c.notHeld) {
            for (const std::string& line : lines)
                EXPECT_NE(line.rfind(At(root, bad), 0), 0u) << line;
        }
        // Holds for the splice cases too: a splice that cannot get its song program must leave
        // STARTUP.BIN byte for byte as it was.
        EXPECT_EQ(testing::ReadBytes(main), image);
        // The same bytes as the constructor wrote, so a case placed after this one finds the
        // program again.
        if (!c.removed.empty())
            testing::WriteBytes(root + c.removed, testing::ProgramBuilder().Jump(5).End().bytes());
    }
}

}  // namespace
}  // namespace utaba::faults
