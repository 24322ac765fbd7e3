// The figures of `make bench` that are measured inside one process: each of Utaba's operations
// next to its floor, the least that the same work could cost (a raw read of the bytes it must
// examine, or the bytes it must read), measured in the same run. The two are measured in turns,
// round after round, so that a change of the machine's load falls on both; each row gives the
// medians and the median of the per-round ratios with its spread (the middle half of the
// rounds). The figures are printed, never checked.
//
// Usage: bench_figures [rounds [--no-copy]]   (default 41 rounds; --no-copy leaves out the
// copies of 100 MB)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_images.h"
#include "commands/splice_command.h"
#include "dialogs/dialog_ui.h"
#include "dialogs/main_dialog_commands.h"
#include "program/locator.h"
#include "program/splice.h"
#include "recognition/word_list.h"
#include "res/messages.h"
#include "res/templates.h"
#include "support/program_builders.h"
#include "support/program_folder.h"
#include "toolkit/app_paths.h"
#include "toolkit/byte_file.h"
#include "toolkit/file.h"
#include "toolkit/file_copy.h"
#include "toolkit/file_seam.h"
#include "toolkit/kept_copies.h"

namespace utaba {
namespace {

using testing::Bytes;
using Clock = std::chrono::steady_clock;

int g_rounds = 41;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<size_t>(at);
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

// One measured operation: `prepare` runs before each run, outside the time.
struct Work {
    std::function<void()> run;
    std::function<void()> prepare = [] {};
};

// Seconds per run of `work`, over `runs` runs timed one by one.
double TimeRuns(const Work& work, int runs) {
    double total = 0;
    for (int k = 0; k < runs; ++k) {
        work.prepare();
        const auto t0 = Clock::now();
        work.run();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    return total / runs;
}

std::string Duration(double seconds) {
    char text[32];
    if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.1f µs", seconds * 1e6);
    else
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    return text;
}

void PrintRow(const std::string& measure, const std::string& utaba, const std::string& floor,
              const std::string& ratio, const std::string& goal) {
    std::printf("| %s | %s | %s | %s | %s |\n", measure.c_str(), utaba.c_str(), floor.c_str(),
                ratio.c_str(), goal.c_str());
    std::fflush(stdout);
}

std::string Ratio(double median, double lo, double hi) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f× (%.2f–%.2f)", median, lo, hi);
    return text;
}

// Utaba's work and its floor in turns (which goes first alternates), `runs` runs of each per
// round.
void Compare(const std::string& measure, const Work& utaba, const std::string& floorName,
             const Work& floor, int runs, const std::string& goal, int rounds = 0) {
    if (rounds == 0)
        rounds = g_rounds;
    TimeRuns(utaba, runs);  // warm both up
    TimeRuns(floor, runs);
    std::vector<double> u, f, ratios;
    for (int round = 0; round < rounds; ++round) {
        double tu, tf;
        if (round % 2) {
            tu = TimeRuns(utaba, runs);
            tf = TimeRuns(floor, runs);
        } else {
            tf = TimeRuns(floor, runs);
            tu = TimeRuns(utaba, runs);
        }
        u.push_back(tu);
        f.push_back(tf);
        ratios.push_back(tu / tf);
    }
    PrintRow(measure, Duration(Median(u)), floorName + " " + Duration(Median(f)),
             Ratio(Median(ratios), Quantile(ratios, 0.25), Quantile(ratios, 0.75)), goal);
}

// A raw read of the first `count` bytes of each file: open, read, close.
Work RawRead(std::vector<std::pair<std::string, size_t>> files) {
    size_t most = 0;
    for (const auto& file : files)
        most = std::max(most, file.second);
    auto buffer = std::make_shared<std::vector<uint8_t>>(most);
    return {[files, buffer] {
        for (const auto& [path, count] : files) {
            CFile file;
            file.Open(path, CFile::Mode::Read);
            file.Read(buffer->data(), count);
            file.Close();
        }
    }};
}

using bench::FullSongImage;
using bench::TypicalMainImage;

void SearchRows(const std::string& mainPath) {
    const Work floor = RawRead({{mainPath, kDispatchWindowSize}});
    const auto search = [](Bytes window, int32_t number) {
        auto held = std::make_shared<Bytes>(std::move(window));
        return Work{[held, number] {
            volatile int32_t r = FindDispatch(held->data(), kDispatchWindowSize, number);
            (void)r;
        }};
    };
    const std::string raw = "raw read of the 192 KiB window";
    Compare("Dispatch search, pattern every 7th byte", search(testing::NearMatchWindow(30), 30),
            raw, floor, 20, "≤ 1.3×");
    Compare("Dispatch search, every 7th byte and the longest failing handler chain",
            search(testing::DeadChainWindow(30), 30), raw, floor, 20, "≤ 1.3×");
    Compare("Dispatch search, a window of all `E0` bytes",
            search(Bytes(kDispatchWindowSize, 0xE0), 30), raw, floor, 20, "≤ 1.3×");
    Compare("Dispatch search, typical window (found late)", search(TypicalMainImage(23), 23), raw,
            floor, 20, "no slower than before");
}

// A folder on a file system where a flush costs nothing (tmpfs), for the splices; the system's
// temporary folder when there is none.
std::string FlushlessFolder() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "";
}

// Constructs a T whose temporary folder lies in `folder` (the system's when empty).
template <typename T>
std::unique_ptr<T> MakeIn(const std::string& folder) {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    if (!folder.empty())
        setenv("TMPDIR", folder.c_str(), 1);
    auto made = std::make_unique<T>();
    if (!folder.empty()) {
        if (old)
            setenv("TMPDIR", saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    return made;
}

// Whole splices as the Write command runs them on a main dialog (the picker answered by the
// script): the song program loaded, the number picked and remembered, the questions, the
// splice, kMsgProgramWritten. Their files lie in `folder`. The kept copy of the main image is timed
// on its own: for the splices a file named like its folder stands in the way, so no copy is made.
void SpliceRows(const std::string& folder) {
    std::unique_ptr<testing::ProgramFolder> app = MakeIn<testing::ProgramFolder>(folder);
    app->Open();
    const std::string mainPath = app->Card(kMainProgramName);
    const std::string backups = app->Beside(kKeptCopiesFolder);
    testing::WriteText(backups, "");  // no kept copies: timed apart below
    testing::WriteBytes(app->Beside("VELM2/VELM_SONG.BIN"), FullSongImage());
    testing::WriteText(app->Beside(kWordFileName), "header\r\n");
    const Bytes inPlace = TypicalMainImage(23);
    Bytes appended = inPlace;
    testing::PutLe32(appended, testing::kStdProgramAt + 5, 10);  // the room is too small
    auto& script = app->host->script();
    const auto splice = [&](int answer) {
        script.dialogs.push_back([](testing::ScriptedHost& picker, CDialog&) {
            picker.Type(res::kIdRecognitionNumber, "23");
            picker.Click(res::kIdOk);
        });
        if (answer)
            script.answers.push_back(answer);
        CSongData& state = app->state();
        DialogCommandUi ui(*app->dlg, state.wordList);
        SpliceIntoMainProgram(SpliceJobFor(state, mainPath), state.songProgram, ui);
        // The question (when one was answered), then kMsgProgramWritten.
        const std::vector<int> shown = script.MessageIds();
        if (shown.empty() || shown.back() != res::kMsgProgramWritten) {
            std::fprintf(stderr, "bench_figures: the splice failed:");
            for (int id : shown)
                std::fprintf(stderr, " %d", id);
            std::fprintf(stderr, "\n");
        }
        script.ClearRecord();
    };
    const Work floor =
        RawRead({{mainPath, kDispatchWindowSize},
                 {app->Beside("VELM2/VELM_SONG.BIN"), static_cast<size_t>(kProgramCapacity)}});
    const std::string raw = "raw reads of window + song";
    testing::WriteBytes(mainPath, inPlace);
    splice(0);  // the settings file now holds the number: later writes change nothing
    Compare("Whole splice, in place (kept copy apart)", {[&] { splice(0); }}, raw, floor, 5,
            "≤ 3×");
    Compare("Whole splice, appended (kept copy apart)",
            {[&] { splice(IDOK); }, [&] { testing::WriteBytes(mainPath, appended); }}, raw, floor,
            5, "≤ 3×");
    // The kept copy itself, into a folder of its own (the newest 20 are kept). Two copies in one
    // millisecond would make the later one wait for the next: each run starts in a millisecond
    // of its own.
    const std::string copies = app->File("copies");
    Compare("Kept copy of the 256 KiB `STARTUP.BIN` before a splice",
            {[&] { KeepCopy(mainPath, copies); },
             [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }},
            "raw read of the file", RawRead({{mainPath, inPlace.size()}}), 5,
            "(card safety; no goal)");

    // The bytes of STARTUP.BIN that an in-place splice over a measured room reads through the
    // file class: the locator's, and those that the splice keeps to undo a failed write. The
    // kept copy goes through copy_file_range and is counted apart, as its file's size.
    testing::MainImageBuilder measured = testing::StandardMainImage(23, 0x2000, 0x40000);
    measured.MeasuredProgram(0x2000, 12000);
    testing::WriteBytes(mainPath, measured.bytes());
    std::remove(backups.c_str());
    FileFault locate, whole;
    {
        ScopedFileFaults scope(locate);
        bench::LocateInFile(mainPath, 23);
    }
    {
        ScopedFileFaults scope(whole);
        splice(IDYES);
    }
    const size_t byLocator = locate.BytesRead(mainPath);
    const size_t total = whole.BytesRead(mainPath);
    char utaba[160], ratio[32];
    std::snprintf(utaba, sizeof utaba,
                  "%zu B (locator %zu B + undo record %zu B; kept copy of %zu B apart)", total,
                  byLocator, total - byLocator, measured.bytes().size());
    std::snprintf(ratio, sizeof ratio, "%.2f×", static_cast<double>(total) / kDispatchWindowSize);
    PrintRow("Reads of `STARTUP.BIN` by an in-place splice with a measured room", utaba,
             "the 192 KiB window 196608 B", ratio, "≤ 200 KiB (204800 B)");
}

// Runs `argv` and waits for it; false when it cannot be run or fails.
bool Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// fdatasync of the file at `path`, as a flushed copy ends.
void FlushFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
}

// The sound copy of 100 MB on the system's temporary folder (a disk file system here, where a
// flush writes the whole file out), over an old copy and to a new file, next to `cp` run as its
// own process. With the flush as Utaba copies (new file, flush, rename, folder flushed), and the
// same copy without the flushes next to `cp` alone.
void CopyRows() {
    testing::TempDir dir;
    const std::string from = dir.File("song.wav"), to = dir.File("VELM_SONG.wav");
    {
        std::string bytes(100'000'000, '\0');
        uint32_t seed = 7;
        for (char& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<char>(seed >> 16);
        }
        testing::WriteText(from, bytes);
    }
    const auto removeCopy = [to] { std::remove(to.c_str()); };
    const auto keepCopy = [to, from] {
        if (!testing::Exists(to))
            CopyFileSafely(from, to);
    };
    const Work utaba{[&] {
        if (CopyFileSafely(from, to) != CopyOutcome::Copied)
            std::fprintf(stderr, "bench_figures: the copy failed\n");
    }};
    // Utaba's copy step without the flushes: the same new file, kernel copy and rename.
    const Work unflushed{[&] {
        const std::string temp = dir.File("~VELM_SONG.wav.bench");
        CFile in, out;
        in.Open(from, CFile::Mode::Read);
        out.Open(temp, CFile::Mode::Create);
        out.CopyFrom(in);
        out.Close();
        in.Close();
        RenameFile(temp, to);
    }};
    const Work cp{[&] { Run({"cp", from, to}); }};
    const Work cpFlushed{[&] {
        Run({"cp", from, to});
        FlushFile(to);
    }};
    const auto over = [&](Work w) {
        w.prepare = keepCopy;
        return w;
    };
    const auto fresh = [&](Work w) {
        w.prepare = removeCopy;
        return w;
    };
    constexpr int kRounds = 9;
    Compare("Sound copy, 100 MB, over an old copy, flushed", over(utaba), "`cp` + fdatasync",
            over(cpFlushed), 1, "≤ 1.2×", kRounds);
    Compare("Sound copy, 100 MB, new, flushed", fresh(utaba), "`cp` + fdatasync", fresh(cpFlushed),
            1, "≤ 1.2×", kRounds);
    Compare("Sound copy, 100 MB, over an old copy, without the flush", over(unflushed), "`cp`",
            over(cp), 1, "≤ 1.2×", kRounds);
    Compare("Sound copy, 100 MB, new, without the flush", fresh(unflushed), "`cp`", fresh(cp), 1,
            "≤ 1.2×", kRounds);
}

// The word file: 1 MiB of lines that are left out (flags without bit 5, lines of 20 to 60
// bytes in a pseudo-random order), then 324 words.
void WordListRow() {
    testing::TempDir dir;
    std::string text = "flags,word,x,y,number,z,w\r\n";
    const char* const leftOut[] = {
        "1,\x82\xB1\x82\xC6\x82\xCE,a,b,23,c,d,e\r\n",
        "0,\x82\xA8\x82\xCD\x82\xE6\x82\xA4,\x83\x49\x83\x6E\x83\x88\x83\x45,ohayou,23,0,1,0\r\n",
        "17,\x82\xB3\x82\xE6\x82\xA4\x82\xC8\x82\xE7,x,sayounara,105,0,0,1\r\n",
        "3,\x82\xA0,a,a,1,0,0,0\r\n",
        "8,\x82\xA8\x82\xE0\x82\xB5\x82\xEB\x82\xA2\x82\xCB,omoshiroine,omoshiroine,300,1,1,1,"
        "x\r\n",
    };
    uint32_t seed = 1;
    while (text.size() < 1024 * 1024) {
        seed = seed * 1103515245u + 12345u;
        text += leftOut[(seed >> 16) % std::size(leftOut)];
    }
    for (int k = 0; k < 324; ++k)
        text += "32,\x89\xCC" + std::to_string(k) + ",a,b," + std::to_string(k) + ",c,d,e\r\n";
    WordList list;
    list.wordFile = WordFilePathIn(dir.path().string());
    testing::WriteText(list.wordFile, text);
    const std::string& path = list.wordFile;
    const Work load{[&list] {
                        if (!LoadRecognitionWords(list) || list.wordCount != 324)
                            std::fprintf(stderr, "bench_figures: the word list is wrong\n");
                    },
                    [&list] {
                        list.words.reset();
                        list.wordCount = 0;
                    }};
    Compare("Word list, 1 MiB of left-out lines then 324 words", load, "raw read",
            RawRead({{path, text.size()}}), 5, "≤ 3×");
}

}  // namespace
}  // namespace utaba

int main(int argc, char** argv) {
    using namespace utaba;
    if (argc > 1)
        g_rounds = std::max(3, std::atoi(argv[1]));
    testing::TempDir dir;
    const std::string mainPath = dir.File("STARTUP.BIN");
    testing::WriteBytes(mainPath, TypicalMainImage(23));
    const std::string flushless = FlushlessFolder();
    std::printf("In-process figures, %d rounds. Files in %s; the splices' files in %s.\n\n",
                g_rounds, std::filesystem::temp_directory_path().string().c_str(),
                flushless.empty() ? "the same folder" : flushless.c_str());
    PrintRow("Measure", "Utaba", "Floor", "Ratio (middle half)", "Goal");
    PrintRow("---", "---", "---", "---", "---");
    SearchRows(mainPath);
    SpliceRows(flushless);
    WordListRow();
    if (argc <= 2 || std::string(argv[2]) != "--no-copy")
        CopyRows();
    return 0;
}
