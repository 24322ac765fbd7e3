// The system-call fault sweep: every command of the fault matrix runs in a child process under
// the preload shim, once to count its file calls, then once for every call and every way of
// failing it (ENOSPC, EIO, EACCES, EROFS, a short transfer, an error after the call did its
// work, the card pulled from that call on) and once for every call with a kill just before and
// just after it. After each case every file of the folder is checked (card_check.h) and the
// messages shown are compared with those that belong to the failed step; after a kill or a
// pulled card the command runs once more and must leave every file whole new and no temporary
// file behind.
//
// The Qt window runs three of the commands the same way (a test program of its own, started
// per case). Under the sanitizers, where each start of it costs a tenth of a second, it tries
// every fourth call (UTABA_WINDOW_SWEEP_STRIDE, set by the build).
//
// UTABA_SWEEP_STRIDE=k tries every kth call only (a quick look); UTABA_SWEEP_FULL=1 tries every
// call through the window too, and all five of its commands (make faults).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "dialogs/guard.h"
#include "faults/card_check.h"
#include "faults/card_scenarios.h"
#include "faults/child_process.h"
#include "res/messages.h"
#include "support/temp_dir.h"

namespace utaba::faults {
namespace {

struct Action {
    const char* name;
    int error;           // the error that the failed call returns
    FileErrorKind kind;  // the kind of file error that the user is told of
    bool kill;
};

const Action kFaults[] = {
    {"enospc", ENOSPC, FileErrorKind::DiskFull, false},
    {"eio", EIO, FileErrorKind::HardIO, false},
    {"eacces", EACCES, FileErrorKind::AccessDenied, false},
    {"erofs", EROFS, FileErrorKind::AccessDenied, false},
    {"short", 0, FileErrorKind::Generic, false},
    {"after", EIO, FileErrorKind::HardIO, false},
    {"pulled", EIO, FileErrorKind::HardIO, false},
};
const Action kKills[] = {{"kill-before", 0, FileErrorKind::Generic, true},
                         {"kill-after", 0, FileErrorKind::Generic, true}};

bool IsPulled(const Action& a) {
    return std::string(a.name) == "pulled";
}

struct Shown {
    int id;
    std::string text;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> ParseMessages(const std::string& output) {
    std::vector<Shown> shown;
    std::stringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        std::string text = line.substr(tab + 1);
        for (size_t at; (at = text.find("\\n")) != std::string::npos;)
            text.replace(at, 2, "\n");
        shown.push_back({std::atoi(line.substr(0, tab).c_str()), text});
    }
    return shown;
}

std::string Show(const std::vector<Shown>& messages) {
    std::string out;
    for (const auto& m : messages)
        out += (out.empty() ? "" : ", ") + std::to_string(m.id);
    return "[" + out + "]";
}

// One scenario's runs without fault: the folder before and after, its calls, its messages.
struct Baseline {
    Snapshot before, after;
    std::vector<Call> calls;
    std::vector<Shown> messages;
    std::vector<int> ids;
    Layout at;
};

// Who runs the command: the driver over the core, or the real Qt window.
enum class FrontEnd { Core, Window };

class Sweep {
  public:
    Sweep(const Scenario& s, FrontEnd front) : scenario_(s), front_(front) {}

    std::map<std::string, std::string> ShimEnv(const std::string& root) const {
        std::map<std::string, std::string> env = {{"LD_PRELOAD", UTABA_SHIM_PATH},
                                                  {"UTABA_SHIM_DIR", root}};
        // A sanitizer runtime that is not first in the list of libraries is fine here.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
        return env;
    }

    ChildResult Drive(const std::string& root, std::map<std::string, std::string> env,
                      FrontEnd front) const {
        if (front == FrontEnd::Core)
            return RunChild({UTABA_FAULT_DRIVER, scenario_.name, root}, env);
#ifdef UTABA_TEST_QT
        env["UTABA_FAULT_SCENARIO"] = scenario_.name;
        env["UTABA_FAULT_FOLDER"] = root;
        env["QT_QPA_PLATFORM"] = "offscreen";
        return RunChild({UTABA_TEST_QT, "--gtest_filter=UnderTheShim.*"}, env);
#else
        return {};
#endif
    }
    ChildResult Drive(const std::string& root, std::map<std::string, std::string> env) const {
        return Drive(root, std::move(env), front_);
    }

    // Lays out the folder and runs the command without fault: once stopping before the
    // command (to see the folder as it starts), once counting its calls. The messages and the
    // folder after the command come from the driver over the core, whichever front end runs
    // the cases; the window must show the same texts.
    bool Prepare(std::string& error) {
        const std::string root = box_.File("reference");
        ref_.at = Layout{root};
        scenario_.lay(ref_.at);
        ref_.before = Before();
        const std::string log = box_.File("reference.log");
        auto env = ShimEnv(root);
        env["UTABA_SHIM_LOG"] = log;
        ChildResult r = Drive(root, env, FrontEnd::Core);
        if (!r.exited || r.status != 0) {
            error = "the run without fault failed: " + r.output;
            return false;
        }
        ref_.after = TakeSnapshot(root);
        ref_.calls = ReadCallLog(log);
        ref_.messages = ParseMessages(r.output);
        for (const auto& m : ref_.messages)
            ref_.ids.push_back(m.id);
        if (front_ == FrontEnd::Window) {
            const std::string windowRoot = box_.File("window");
            scenario_.lay(Layout{windowRoot});
            const std::string windowLog = box_.File("window.log");
            auto windowEnv = ShimEnv(windowRoot);
            windowEnv["UTABA_SHIM_LOG"] = windowLog;
            ChildResult w = Drive(windowRoot, windowEnv);
            if (!w.exited || w.status != 0 ||
                Texts(ParseMessages(w.output)) != Texts(ref_.messages)) {
                error = "the window's run without fault differs: " + w.output;
                return false;
            }
            // The calls of the window's own run: it starts counting once its file is chosen.
            ref_.at = Layout{windowRoot};
            ref_.calls = ReadCallLog(windowLog);
        }
        return true;
    }

    static std::vector<std::string> Texts(const std::vector<Shown>& shown) {
        std::vector<std::string> texts;
        for (const auto& m : shown)
            texts.push_back(m.text);
        return texts;
    }

    // The folder at the start of the command: laid out, and what the user did before it.
    Snapshot Before() {
        const std::string root = box_.File("start");
        scenario_.lay(Layout{root});
        RunChild({UTABA_FAULT_DRIVER, scenario_.name, root, "--before-only"}, {});
        return TakeSnapshot(root);
    }

    const Baseline& ref() const {
        return ref_;
    }

    // The messages that the user must see when call `n` fails as `action` says. For a pulled
    // card, `seen` holds the calls of that run, which fail from `n` on.
    std::vector<Shown> ExpectedMessages(size_t n, const Action& action, const Layout& at,
                                        const std::vector<Call>& seen) const {
        Outcome outcome;
        if (std::string(action.name) == "short") {
            outcome = Reference(ref_.ids);
        } else if (IsPulled(action)) {
            outcome = PulledFrom(seen, n, at);
        } else {
            Call call = ref_.calls.at(n - 1);
            // The rules know the case's own folder.
            auto move = [&](std::string& p) {
                if (p.rfind(ref_.at.root, 0) == 0)
                    p = at.root + p.substr(ref_.at.root.size());
            };
            move(call.path);
            move(call.file);
            outcome = scenario_.onFailure({call, at, ref_.ids, action.error, false, {}});
        }
        std::vector<Shown> texts;
        for (const Expected& e : outcome) {
            if (e.id < 0) {
                texts.push_back({-1, e.path});
            } else if (e.id == 0) {
                const MessageRequest m = FileErrorMessage(FileError(action.kind, e.path));
                texts.push_back({m.textId, m.text});
            } else if (!e.path.empty()) {
                texts.push_back({e.id, res::FormatText(res::LoadText(e.id), e.path)});
            } else {
                texts.push_back({e.id, TextOf(e.id)});
            }
        }
        return texts;
    }

    // Runs one case; false when the action did not apply to that call (a short transfer of a
    // call that moves no bytes).
    bool RunCase(size_t n, const Action& action, std::vector<std::string>& problems) {
        const Call& call = ref_.calls.at(n - 1);
        const std::string prefix = scenario_.name + ", " + call.call + " #" + std::to_string(n) +
                                   " of " + Relative(call.path, ref_.at.root) + ", " + action.name +
                                   ": ";
        testing::TempDir box;
        const std::string root = box.File("t");
        const Layout at{root};
        scenario_.lay(at);
        const std::string report = box.File("report");
        auto env = ShimEnv(root);
        const std::string log = box.File("log");
        if (IsPulled(action))
            env["UTABA_SHIM_LOG"] = log;
        env["UTABA_SHIM_NTH"] = std::to_string(n);
        env["UTABA_SHIM_ACTION"] = action.name;
        env["UTABA_SHIM_REPORT"] = report;
        ChildResult r = Drive(root, env);
        const std::string fired = ReadWholeFile(report);
        if (fired.empty()) {
            if (std::string(action.name) == "short")
                return false;
            problems.push_back(prefix + "the call was not reached: " + r.output);
            return true;
        }
        if (!SameCall(fired, call, root))
            problems.push_back("the calls differ from the run without fault: " + fired);
        if (r.timedOut)
            problems.push_back("the command hung");
        if (action.kill && r.signal != SIGKILL)
            problems.push_back("not killed: " + r.output);
        if (!action.kill && (!r.exited || r.status != 0))
            problems.push_back("the command did not end normally: " + r.output);

        const CardCheck check{scenario_, ref_.before, ref_.after};
        const bool interrupted = action.kill || IsPulled(action);
        for (auto& p : CheckCard(check, root, interrupted))
            problems.push_back(p);
        if (!action.kill) {
            const auto expected = ExpectedMessages(
                n, action, at, IsPulled(action) ? ReadCallLog(log) : std::vector<Call>{});
            const auto shown = ParseMessages(r.output);
            // The window's messages are known by their texts.
            if (front_ == FrontEnd::Window ? Texts(shown) != Texts(expected) : shown != expected)
                problems.push_back("messages " + Show(shown) + ", expected " + Show(expected) +
                                   Detail(shown, expected));
        }
        if (interrupted) {
            ChildResult again = Drive(root, {});
            if (!again.exited || again.status != 0)
                problems.push_back("the next run failed: " + again.output);
            for (auto& p : CheckRerun(check, root))
                problems.push_back(p);
        }
        for (auto& p : problems)
            p = prefix + p;
        return true;
    }

  private:
    // With the card pulled at call `n`, the first failing call that the user is told of
    // decides (the failures that pass unseen, as of the settings file, change only which calls
    // come after them); after one that the command goes on from, the next one does.
    Outcome PulledFrom(const std::vector<Call>& seen, size_t n, const Layout& at) const {
        const Outcome unseen = Reference(ref_.ids);
        for (size_t k = n; k <= seen.size(); ++k) {
            const Call& c = seen[k - 1];
            // A file that cannot be removed (a temporary one, after the failure) is never
            // reported.
            if (c.call.rfind("unlink", 0) == 0)
                continue;
            // What comes after the calls on the same file that follow it: the close of a file
            // whose read failed, or a new name tried for a temporary file, belong to the same
            // failure.
            size_t after = k + 1;
            while (after <= seen.size() && seen[after - 1].file == c.file)
                ++after;
            FailedCall f{c,   at,   ref_.ids,
                         EIO, true, [&, after] { return PulledFrom(seen, after, at); }};
            Outcome o = scenario_.onFailure(f);
            if (!SameIds(o, unseen))
                return o;
        }
        return unseen;
    }

    static bool SameIds(const Outcome& a, const Outcome& b) {
        if (a.size() != b.size())
            return false;
        for (size_t k = 0; k < a.size(); ++k) {
            if (a[k].id != b[k].id || a[k].path != b[k].path)
                return false;
        }
        return true;
    }

    std::string TextOf(int id) const {
        for (const auto& m : ref_.messages) {
            if (m.id == id)
                return m.text;
        }
        return res::LoadText(id);
    }

    static std::string Relative(const std::string& path, const std::string& root) {
        return path.rfind(root, 0) == 0 ? path.substr(root.size() + 1) : path;
    }

    // A path as runs in different folders, at different times, share it: relative to the
    // root, a temporary file by its target, a backup copy by its source's name.
    static std::string Comparable(const std::string& path, const std::string& root) {
        std::string rel = TargetOfTemporary(Relative(path, root));
        const std::string backups = "app/backups/";
        constexpr size_t kStampAndTag = 29;  // YYYYMMDD-HHMMSS-mmm-xxxxxxxx-
        if (rel.rfind(backups, 0) == 0 && rel.size() > backups.size() + kStampAndTag)
            rel = backups + rel.substr(backups.size() + kStampAndTag);
        return rel;
    }

    // The shim's report names the same call of the same file as the reference's call n.
    bool SameCall(const std::string& fired, const Call& call, const std::string& root) const {
        std::stringstream in(fired);
        std::string n, name, path;
        std::getline(in, n, '\t');
        std::getline(in, name, '\t');
        std::getline(in, path, '\t');
        return name == call.call && Comparable(path, root) == Comparable(call.path, ref_.at.root);
    }

    static std::string Detail(const std::vector<Shown>& shown, const std::vector<Shown>& expected) {
        std::string out;
        for (const auto& m : shown)
            out += "\n    shown: " + m.text;
        for (const auto& m : expected)
            out += "\n    expected: " + m.text;
        return out;
    }

    const Scenario& scenario_;
    FrontEnd front_;
    testing::TempDir box_;
    Baseline ref_;
};

// Runs `work(k)` for k in [0, count) on a few threads.
void InParallel(size_t count, const std::function<void(size_t)>& work) {
    const unsigned threads = std::max(2u, std::thread::hardware_concurrency() / 4);
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (size_t k; (k = next++) < count;)
                work(k);
        });
    }
    for (auto& t : pool)
        t.join();
}

#ifndef UTABA_WINDOW_SWEEP_STRIDE
#define UTABA_WINDOW_SWEEP_STRIDE 1
#endif

bool Full() {
    const char* full = std::getenv("UTABA_SWEEP_FULL");
    return full && std::string(full) == "1";
}

size_t Stride(FrontEnd front) {
    const char* s = std::getenv("UTABA_SWEEP_STRIDE");
    long v = s ? std::atol(s) : 1;
    if (!s && front == FrontEnd::Window && !Full())
        v = UTABA_WINDOW_SWEEP_STRIDE;
    return v > 1 ? static_cast<size_t>(v) : 1;
}

void RunSweep(const std::string& name, FrontEnd front) {
    const Scenario* scenario = FindScenario(name);
    ASSERT_TRUE(scenario);
    Sweep sweep(*scenario, front);
    std::string error;
    ASSERT_TRUE(sweep.Prepare(error)) << error;
    const size_t calls = sweep.ref().calls.size();
    ASSERT_GT(calls, 0u) << "the shim saw no call";
    if (scenario->splice && scenario->refused) {
        // Refused before the first write: STARTUP.BIN is opened, read and closed, nothing else.
        const std::string main = sweep.ref().at.Card("STARTUP.BIN");
        for (const Call& c : sweep.ref().calls) {
            static const std::set<std::string> reads = {"open",  "openat", "read", "pread",
                                                        "lseek", "flock",  "close"};
            if (c.file == main) {
                EXPECT_TRUE(reads.count(c.call)) << "a refused splice calls " << c.call;
            }
        }
    }

    struct Case {
        size_t n;
        const Action* action;
    };
    std::vector<Case> cases;
    for (size_t n = 1; n <= calls; n += Stride(front)) {
        for (const Action& a : kFaults)
            cases.push_back({n, &a});
        for (const Action& a : kKills)
            cases.push_back({n, &a});
    }
    std::mutex lock;
    std::vector<std::string> problems;
    int faultsTried = 0, faultsHeld = 0, killsTried = 0, killsHeld = 0;
    InParallel(cases.size(), [&](size_t k) {
        std::vector<std::string> found;
        if (!sweep.RunCase(cases[k].n, *cases[k].action, found))
            return;
        std::lock_guard<std::mutex> hold(lock);
        (cases[k].action->kill ? killsTried : faultsTried)++;
        if (found.empty())
            (cases[k].action->kill ? killsHeld : faultsHeld)++;
        problems.insert(problems.end(), found.begin(), found.end());
    });
    std::sort(problems.begin(), problems.end());
    for (const auto& p : problems)
        ADD_FAILURE() << p;
    std::cout << "syscall sweep " << (front == FrontEnd::Window ? "(Qt window) " : "")
              << scenario->name << ": " << calls << " calls"
              << (Stride(front) > 1 ? ", every " + std::to_string(Stride(front)) + "th tried"
                                    : std::string())
              << "; faults " << faultsHeld << " of " << faultsTried << " held; kill points "
              << killsHeld << " of " << killsTried << " held\n";
}

class SyscallSweep : public ::testing::TestWithParam<std::string> {};

TEST_P(SyscallSweep, EveryCallFailedOrKilledLeavesTheCardWholeAndSaysWhatHappened) {
    RunSweep(GetParam(), FrontEnd::Core);
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const Scenario& s : Scenarios())
        names.push_back(s.name);
    return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Commands, SyscallSweep, ::testing::ValuesIn(Names()), TestName);

#ifdef UTABA_TEST_QT
// The same through the real Qt window, for the Write with the sound copy and the splices in
// place and appended.
class WindowSweep : public ::testing::TestWithParam<std::string> {};

TEST_P(WindowSweep, EveryCallFailedOrKilledLeavesTheCardWholeAndSaysWhatHappened) {
    RunSweep(GetParam(), FrontEnd::Window);
}

std::vector<std::string> WindowNames() {
    std::vector<std::string> names = {"write-copy", "splice-measured-yes", "splice-append-112"};
    if (Full()) {
        names.push_back("splice-header");
        names.push_back("splice-append-no");
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(QtWindow, WindowSweep, ::testing::ValuesIn(WindowNames()), TestName);
#endif

}  // namespace
}  // namespace utaba::faults
