// The figures of `make bench` that are measured inside one process: each of Utaba's operations
// next to its floor, measured in the same run. A floor does the same work as its row with
// nothing of Utaba's in it: plain open/read/close for every read, the splice's own plan of
// writes, flushes and cut as bare system calls, a plain copy for the kept copy, after the same
// preparation as Utaba's side. What a floor contains, and why nothing could do its row's work
// for less, is said where it is built. The two sides are measured in turns, round after round,
// so that a change of the machine's load falls on both; each row gives the medians and the
// median of the per-round ratios with its spread (the middle half of the rounds). The figures
// are printed, never checked.
//
// Usage: bench_figures [rounds [--no-copy]]   (default 41 rounds; --no-copy leaves out the
// copies of 100 MB)
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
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
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bench_images.h"
#include "commands/splice_command.h"
#include "program/locator.h"
#include "program/song_program.h"
#include "program/splice.h"
#include "recognition/word_list.h"
#include "res/messages.h"
#include "support/program_builders.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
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

// The median ratio, its middle half, and the ratio of the two sides' fastest rounds (which a
// loaded machine disturbs least).
std::string Ratio(double median, double lo, double hi, double ofMinima) {
    char text[96];
    std::snprintf(text, sizeof text, "%.2f× (%.2f–%.2f; minima %.2f×)", median, lo, hi, ofMinima);
    return text;
}

// Utaba's work and its floor in turns (which goes first alternates), `runs` runs of each per
// round.
void Compare(const std::string& measure, const Work& utaba, const std::string& floorName,
             const Work& floor, int runs, const std::string& goal, int rounds = 0) {
    // UTABA_BENCH_ONLY=text: only the rows whose measure holds the text (a quicker look).
    const char* only = std::getenv("UTABA_BENCH_ONLY");
    if (only && measure.find(only) == std::string::npos)
        return;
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
             Ratio(Median(ratios), Quantile(ratios, 0.25), Quantile(ratios, 0.75),
                   *std::min_element(u.begin(), u.end()) / *std::min_element(f.begin(), f.end())),
             goal);
}

void Complain(const char* what) {
    std::fprintf(stderr, "bench_figures: %s\n", what);
}

// ---- Plain system calls: the floors' own reads, writes and copies ----------------------------

// Reads up to `count` bytes of `fd` into `buffer` with read(2) alone; the number read.
size_t ReadAll(int fd, uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, buffer + done, count - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// The first `count` bytes of `path` into `buffer`: open, read, close, nothing else. No reader
// of those bytes can do with fewer calls.
size_t PlainRead(const std::string& path, uint8_t* buffer, size_t count) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const size_t n = ReadAll(fd, buffer, count);
    ::close(fd);
    return n;
}

// The floor of a row that reads files: open, read, close of the first `count` bytes of each, in
// one buffer that stays warm.
Work PlainReads(std::vector<std::pair<std::string, size_t>> files) {
    size_t most = 0;
    for (const auto& file : files)
        most = std::max(most, file.second);
    auto buffer = std::make_shared<std::vector<uint8_t>>(most);
    return {[files, buffer] {
        for (const auto& [path, count] : files)
            PlainRead(path, buffer->data(), count);
    }};
}

// The whole of `path` read in pieces of `piece` bytes into one buffer of that size: a reader
// that looks at every byte once, as the word list does, needs no more.
Work PlainReadInPieces(const std::string& path, size_t piece) {
    auto buffer = std::make_shared<std::vector<uint8_t>>(piece);
    return {[path, piece, buffer] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (ReadAll(fd, buffer->data(), piece) == piece) {
        }
        ::close(fd);
    }};
}

// Copies the data of `in` to `out` as a plain copy does: copy_file_range over each stretch of
// data (SEEK_DATA, SEEK_HOLE), holes left holes, the length set at the end.
void PlainCopy(int in, int out, bool sparse) {
    struct stat st {};
    ::fstat(in, &st);
    if (!sparse) {
        while (::copy_file_range(in, nullptr, out, nullptr, size_t{64} << 20, 0) > 0) {
        }
        return;
    }
    off_t at = 0;
    while (at < st.st_size) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0)
            break;
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        off_t from = data, to = data;
        while (from<hole&& ::copy_file_range(in, &from, out, &to, static_cast<size_t>(hole - from),
                                             0)> 0) {
        }
        at = hole;
    }
    ::ftruncate(out, st.st_size);
}

// A plain copy of `from` as the new file `to`, on the storage device when it returns: open
// both, copy, fdatasync, close, then fsync of the folder, without which the new file's entry
// (its name) may still be lost although its bytes are not. That is the least a copy which is
// on the device when it returns can cost: no temporary name, rename or note (which the kept
// copy adds so that a crash never leaves half a copy under a copy's name), no listing of the
// folder.
void PlainFlushedCopy(const std::string& from, const std::string& to, bool sparse) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    PlainCopy(in, out, sparse);
    ::fdatasync(out);
    ::close(out);
    ::close(in);
    const int folder =
        ::open(std::filesystem::path(to).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(folder);
    ::close(folder);
}

// Bytes that the file at `path` takes on its device.
uint64_t DiskBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
}

uint64_t FileLength(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// ---- The dispatch search ---------------------------------------------------------------------

using bench::FullSongImage;
using bench::TypicalMainImage;

// Each window as a file. With a file: the window read by plain calls, then searched, against
// the same read alone; the search is what the row adds to the read that it cannot do without.
// In memory: the search against memchr over as many bytes as the window holds, all of them zero
// (it finds nothing): one look at every byte at the speed of memory, which no search can beat.
// The search itself looks at the last 32 KiB of the window only, from kDispatchSearchStart.
void SearchRows(const std::string& folder) {
    struct Case {
        const char* name;
        Bytes window;
        int32_t number;
        const char* goal;
    };
    const Case cases[] = {
        {"pattern every 7th byte", testing::NearMatchWindow(30), 30, "≤ 1.3×"},
        {"every 7th byte and the longest failing handler chain", testing::DeadChainWindow(30), 30,
         "≤ 1.3×"},
        {"a window of all `E0` bytes", Bytes(kDispatchWindowSize, 0xE0), 30, "≤ 1.3×"},
        {"typical window (found late)", TypicalMainImage(23), 23, "no slower than before"},
    };
    auto buffer = std::make_shared<Bytes>(kDispatchWindowSize);
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = folder + "/window" + std::to_string(n++) + ".bin";
        testing::WriteBytes(path, c.window);
        const int32_t number = c.number;
        const Work readAndSearch{[path, buffer, number] {
            const size_t got = PlainRead(path, buffer->data(), kDispatchWindowSize);
            volatile int32_t r = FindDispatch(buffer->data(), static_cast<uint32_t>(got), number);
            (void)r;
        }};
        Compare(std::string("Dispatch search, ") + c.name + ", read + search", readAndSearch,
                "plain read of the 192 KiB window", PlainReads({{path, kDispatchWindowSize}}), 20,
                c.goal);
    }
    auto zeros = std::make_shared<Bytes>(kDispatchWindowSize, 0);
    for (const Case& c : cases) {
        auto held = std::make_shared<Bytes>(c.window);
        const int32_t number = c.number;
        Compare(std::string("Dispatch search in memory, ") + c.name, {[held, number] {
                    volatile int32_t r = FindDispatch(held->data(), kDispatchWindowSize, number);
                    (void)r;
                }},
                "memchr over 192 KiB", {[zeros] {
                    const void* volatile r = std::memchr(zeros->data(), 1, zeros->size());
                    (void)r;
                }},
                20, "(memory speed; no goal)");
    }
    // What the file class adds to a read: the window read as the locator reads it.
    const std::string path = folder + "/window3.bin";
    Compare("Read of the 192 KiB window through the file class", {[path, buffer] {
                CFile file;
                file.Open(path, CFile::Mode::Read);
                file.Read(buffer->data(), kDispatchWindowSize);
                file.Close();
            }},
            "plain read", PlainReads({{path, kDispatchWindowSize}}), 20, "(no goal)");
}

// ---- Whole splices ---------------------------------------------------------------------------

// The files of a splice in `folder`: the main image, the song program image, the settings file
// that remembers the number already (as after the first splice), no folder of kept copies (the
// kept copy has rows of its own).
struct SpliceScene {
    SpliceScene(const std::string& folder, const Bytes& image) : folder(folder), image(image) {
        std::filesystem::create_directories(folder);
        testing::WriteBytes(mainPath(), image);
        testing::WriteBytes(songPath(), FullSongImage());
        testing::WriteText(iniPath(), "[PROGRAM]\r\nBINARY_DISPATCH=23\r\n");
    }
    std::string mainPath() const { return folder + "/STARTUP.BIN"; }
    std::string songPath() const { return folder + "/VELM_SONG.BIN"; }
    std::string iniPath() const { return folder + "/Utaba.ini"; }

    // One splice as `utaba-card splice` and the window run it: the song program loaded, the
    // window read, the number chosen, the remembered number read, the question answered, the
    // relocations scanned, the plan written and flushed. The plan written, or none.
    std::optional<SplicePlan> Splice(std::optional<SpliceAnswer> answer) {
        testing::RecordingUi ui;
        ui.number = 23;
        if (answer)
            ui.answers.push_back(*answer);
        SpliceJob job;
        job.mainPath = mainPath();
        job.programPath = songPath();
        job.rememberIn = iniPath();
        SpliceReport report = SpliceIntoMainProgram(job, program, ui);
        if (report.status != SpliceStatus::Written) {
            Complain("the splice failed");
            return std::nullopt;
        }
        return std::move(report.plan);
    }

    // The image as it was before a splice with `plan`: the old bytes where the plan wrote
    // within the old length, the old length, flushed. Both sides start from it.
    void Restore(const SplicePlan& plan) const {
        const int fd = ::open(mainPath().c_str(), O_WRONLY | O_CLOEXEC);
        for (const SpliceWrite& write : plan.writes) {
            if (write.offset >= image.size())
                continue;
            const size_t n = std::min<size_t>(write.bytes.size(), image.size() - write.offset);
            ::pwrite(fd, image.data() + write.offset, n, static_cast<off_t>(write.offset));
        }
        ::ftruncate(fd, static_cast<off_t>(image.size()));
        ::fdatasync(fd);
        ::close(fd);
    }

    // The floor of a splice: the bytes that it must read, read by plain calls (the song program
    // image whole, the settings file that holds the number to offer in one read, the dispatch
    // window), the main image's length and kind by one fstat and the card held by one flock
    // (another program that writes STARTUP.BIN in the middle of the plan would undo its crash
    // safety), then `plan`, the very writes, flushes and cut that Utaba's splice makes, as bare
    // pwrite, fdatasync and ftruncate calls on one descriptor, then the same read-back of what
    // the plan left. Nothing less offers the remembered number, keeps the card whole across a
    // crash at any point and knows that the card kept it; the floor has no second open of
    // STARTUP.BIN, no lock on any other file, no search, no relocation scan and no plan to make.
    void BarePlan(const SplicePlan& plan, uint8_t* buffer) const {
        PlainRead(songPath(), buffer, static_cast<size_t>(kProgramCapacity));
        const int ini = ::open(iniPath().c_str(), O_RDONLY | O_CLOEXEC);
        if (::read(ini, buffer, 4096) <= 0)
            Complain("the bare plan read no settings");
        ::close(ini);
        const int fd = ::open(mainPath().c_str(), O_RDWR | O_CLOEXEC);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) != plan.mainLength ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            Complain("the bare plan found another main image");
        ReadAll(fd, buffer, kDispatchWindowSize);
        for (const SpliceWrite& write : plan.writes) {
            ::pwrite(fd, write.bytes.data(), write.bytes.size(), static_cast<off_t>(write.offset));
            ::fdatasync(fd);
        }
        if (plan.cutTo) {
            ::ftruncate(fd, static_cast<off_t>(*plan.cutTo));
            ::fdatasync(fd);
        }
        // The read-back that the splice makes before it counts: the length, then each range
        // that a write leaves in the file, its cached pages dropped, read and compared.
        ::lseek(fd, 0, SEEK_END);
        for (const SpliceWrite* write : ReadBackRanges(plan)) {
            const size_t n = write->bytes.size();
            const auto at = static_cast<off_t>(write->offset);
            ::posix_fadvise(fd, at, static_cast<off_t>(n), POSIX_FADV_DONTNEED);
            if (::pread(fd, buffer, n, at) != static_cast<ssize_t>(n) ||
                std::memcmp(buffer, write->bytes.data(), n) != 0)
                Complain("the bare plan reads back other bytes");
        }
        ::close(fd);
    }

    // The writes whose bytes stay in the file as the last write to them: those the splice
    // reads back (none is cut away by the plans measured here).
    static std::vector<const SpliceWrite*> ReadBackRanges(const SplicePlan& plan) {
        std::vector<const SpliceWrite*> ranges;
        for (size_t k = 0; k < plan.writes.size(); ++k) {
            const SpliceWrite& write = plan.writes[k];
            bool covered = plan.cutTo && write.offset >= *plan.cutTo;
            for (size_t later = k + 1; later < plan.writes.size(); ++later) {
                const SpliceWrite& over = plan.writes[later];
                covered = covered ||
                          (over.offset <= write.offset &&
                           over.offset + over.bytes.size() >= write.offset + write.bytes.size());
            }
            if (!covered)
                ranges.push_back(&write);
        }
        return ranges;
    }

    std::string folder;
    Bytes image;
    SongProgram program;
};

// The splice in place and appended on `image` in `folder`, against the bare crash-safe plan.
void SpliceRows(const std::string& folder, const std::string& where, const Bytes& image,
                const std::string& imageName, int runs, int rounds = 0) {
    struct Way {
        const char* name;
        bool appended;
    };
    for (const Way way : {Way{"in place", false}, Way{"appended", true}}) {
        Bytes bytes = image;
        if (way.appended)
            testing::PutLe32(bytes, testing::kStdProgramAt + 5, 10);  // the room is too small
        auto scene =
            std::make_shared<SpliceScene>(folder + (way.appended ? "/appended" : "/in"), bytes);
        const std::optional<SpliceAnswer> answer =
            way.appended ? std::optional(SpliceAnswer::Append) : std::nullopt;
        std::optional<SplicePlan> plan = scene->Splice(answer);
        if (!plan)
            return;
        auto shared = std::make_shared<SplicePlan>(std::move(*plan));
        scene->Restore(*shared);
        auto buffer = std::make_shared<Bytes>(kDispatchWindowSize);
        const auto restore = [scene, shared] { scene->Restore(*shared); };
        Compare("Whole splice, " + std::string(way.name) + ", " + imageName + ", " + where,
                {[scene, answer] { scene->Splice(answer); }, restore}, "the bare crash-safe plan",
                {[scene, shared, buffer] { scene->BarePlan(*shared, buffer->data()); }, restore},
                runs, "≤ 1.3×", rounds);
    }
}

// A typical main image grown to `size` bytes: pseudo-random bytes behind it, or a hole.
std::string MakeLargeImage(const std::string& path, uint64_t size, bool sparse) {
    Bytes image = TypicalMainImage(23);
    if (!sparse) {
        uint32_t seed = 99;
        while (image.size() < size) {
            seed = seed * 1103515245u + 12345u;
            image.push_back(static_cast<uint8_t>(seed >> 16));
        }
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testing::WriteBytes(path, image);
    if (sparse)
        std::filesystem::resize_file(path, size);
    return path;
}

// The bytes of STARTUP.BIN that an in-place splice over a measured room reads through the file
// class: the locator's, and those that the splice keeps to undo a failed write.
void ReadsRow(const std::string& folder) {
    testing::MainImageBuilder measured = testing::StandardMainImage(23, 0x2000, 0x40000);
    measured.MeasuredProgram(0x2000, 12000);
    SpliceScene scene(folder + "/reads", measured.bytes());
    FileFault whole;
    {
        ScopedFileFaults scope(whole);
        scene.Splice(SpliceAnswer::Overwrite);
    }
    const size_t total = whole.BytesRead(scene.mainPath());
    char utaba[160], ratio[32];
    std::snprintf(utaba, sizeof utaba, "%zu B (the kept copy of %zu B apart)", total,
                  measured.bytes().size());
    std::snprintf(ratio, sizeof ratio, "%.2f×", static_cast<double>(total) / kDispatchWindowSize);
    PrintRow("Reads of `STARTUP.BIN` by an in-place splice with a measured room", utaba,
             "the 192 KiB window 196608 B", ratio, "≤ 200 KiB (204800 B)");
}

// ---- Kept copies -----------------------------------------------------------------------------

// A folder of kept copies that holds `present` copies of STARTUP.BIN before each run: older
// than any that a run makes, hard links of one copy (each counts its full length).
class CopiesFolder {
  public:
    CopiesFolder(std::string folder, const std::string& image, size_t present)
        : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        original_ = folder_ + ".original";
        if (present > 0)
            std::filesystem::copy_file(image, original_,
                                       std::filesystem::copy_options::overwrite_existing);
        const std::string tail = "-" + KeptCopySourceTag(image) + "-STARTUP.BIN";
        for (size_t i = 0; i < present; ++i) {
            char time[32];
            std::snprintf(time, sizeof time, "20000101-00%02zu%02zu-000", i / 60 % 60, i % 60);
            names_.push_back(time + tail);
        }
        Reset();
    }

    // Back to the copies present at the start: what a run made removed, what it pruned linked
    // again.
    void Reset() const {
        const std::set<std::string> keep(names_.begin(), names_.end());
        std::set<std::string> there;
        for (const std::string& name : testing::ListFiles(folder_)) {
            if (keep.count(name))
                there.insert(name);
            else
                ::unlink((folder_ + "/" + name).c_str());
        }
        for (const std::string& name : names_) {
            if (!there.count(name))
                ::link(original_.c_str(), (folder_ + "/" + name).c_str());
        }
    }

    // The floor's removals: the copies present that the bound leaves no room for (the newest
    // kMaxKeptCopies - 1 stay beside a new one).
    void RemoveBeyondBound() const {
        const size_t stay = kMaxKeptCopies - 1;
        for (size_t i = 0; i + stay < names_.size(); ++i)
            ::unlink((folder_ + "/" + names_[i]).c_str());
    }

    const std::string& path() const { return folder_; }
    size_t present() const { return names_.size(); }

  private:
    std::string folder_;
    std::string original_;
    std::vector<std::string> names_;
};

// The kept copy of the image at `image` with `present` copies in the folder, against a plain
// flushed copy of the same bytes into the same folder (and, when the copies present and the new
// one are more than the bound allows, the removal of those that must go, as bare unlink calls
// of names the floor knows without listing the folder).
void KeptCopyRow(const std::string& image, const std::string& name, const std::string& where,
                 size_t present, bool sparse, int runs, int rounds = 0) {
    auto copies =
        std::make_shared<CopiesFolder>(image + ".copies" + std::to_string(present), image, present);
    const std::string plain = copies->path() + "/plain-copy";
    const auto reset = [copies] { copies->Reset(); };
    const bool prune = present >= kMaxKeptCopies;
    std::string floorName = "plain copy + fdatasync + folder fsync";
    if (prune) {
        const size_t unlinks = present - kMaxKeptCopies + 1;
        floorName += " + " + std::to_string(unlinks) + (unlinks == 1 ? " unlink" : " unlinks");
    }
    char measure[200];
    std::snprintf(measure, sizeof measure, "Kept copy of %s, %zu copies present, %s", name.c_str(),
                  present, where.c_str());
    Compare(measure,
            {[image, copies] {
                 if (!KeepCopy(image, copies->path()))
                     Complain("no copy was kept");
             },
             reset},
            floorName,
            {[image, plain, copies, sparse, prune] {
                 PlainFlushedCopy(image, plain, sparse);
                 if (prune)
                     copies->RemoveBeyondBound();
             },
             reset},
            runs, "≤ 1.5×", rounds);
}

// The disk that the kept copy of a sparse image takes, against the image's own.
void SparseDiskRow(const std::string& image, const std::string& where) {
    const std::string folder = image + ".disk";
    std::filesystem::remove_all(folder);
    const std::optional<std::string> copy = KeepCopy(image, folder);
    if (!copy) {
        Complain("no copy of the sparse image was kept");
        return;
    }
    const uint64_t used = DiskBytes(*copy), own = DiskBytes(image);
    char utaba[96], floor[96], ratio[32];
    std::snprintf(utaba, sizeof utaba, "%.1f MiB on disk (%.0f MiB long)", used / 1048576.0,
                  FileLength(*copy) / 1048576.0);
    std::snprintf(floor, sizeof floor, "the image %.1f MiB on disk", own / 1048576.0);
    std::snprintf(ratio, sizeof ratio, "%.2f×", own ? static_cast<double>(used) / own : 0.0);
    PrintRow("Disk of the kept copy of a 1 GiB sparse `STARTUP.BIN`, " + where, utaba, floor, ratio,
             "≤ 1.00×");
    std::filesystem::remove_all(folder);
}

// ---- The sound copy --------------------------------------------------------------------------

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

// Whether `copy` holds the bytes of `from`, the copy read past the system's cache (its pages
// dropped first, as a flushed file's clean pages go) in 1 MiB pieces by plain calls, the source
// as the cache has it: the least that a read-back of the copy from the storage device costs.
bool PlainReadBack(const std::string& copy, const std::string& from) {
    const int a = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    const int b = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    ::posix_fadvise(a, 0, 0, POSIX_FADV_DONTNEED);
    std::vector<uint8_t> x(1 << 20), y(1 << 20);
    bool same = true;
    for (;;) {
        const size_t n = ReadAll(a, x.data(), x.size()), m = ReadAll(b, y.data(), y.size());
        if (n != m || std::memcmp(x.data(), y.data(), n) != 0) {
            same = false;
            break;
        }
        if (n < x.size())
            break;
    }
    ::close(b);
    ::close(a);
    return same;
}

// The sound copy of 100 MB on the system's temporary folder (a disk file system here, where a
// flush writes the whole file out), over an old copy and to a new file, next to `cp` run as its
// own process. With the flush as Utaba copies (new file, flush, read back, rename, folder
// flushed) next to `cp` and a flush, and next to `cp`, a flush and the read-back; and the same
// copy without the flushes (nor the read-back) next to `cp` alone.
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
            Complain("the copy failed");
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
    // The flushed copy is read back from the device before it counts: the same with `cp`.
    const Work cpReadBack{[&] {
        Run({"cp", from, to});
        FlushFile(to);
        if (!PlainReadBack(to, from))
            Complain("the copy differs");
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
    // The floor of the two rows below holds no read-back: they show what the read-back costs.
    Compare("Sound copy, 100 MB, over an old copy, flushed", over(utaba), "`cp` + fdatasync",
            over(cpFlushed), 1, "(the floor reads nothing back)", kRounds);
    Compare("Sound copy, 100 MB, new, flushed", fresh(utaba), "`cp` + fdatasync", fresh(cpFlushed),
            1, "(the floor reads nothing back)", kRounds);
    Compare("Sound copy, 100 MB, over an old copy, flushed and read back", over(utaba),
            "`cp` + fdatasync + read back past the cache", over(cpReadBack), 1, "≤ 1.2×", kRounds);
    Compare("Sound copy, 100 MB, new, flushed and read back", fresh(utaba),
            "`cp` + fdatasync + read back past the cache", fresh(cpReadBack), 1, "≤ 1.2×", kRounds);
    Compare("Sound copy, 100 MB, over an old copy, without the flush", over(unflushed), "`cp`",
            over(cp), 1, "≤ 1.2×", kRounds);
    Compare("Sound copy, 100 MB, new, without the flush", fresh(unflushed), "`cp`", fresh(cp), 1,
            "≤ 1.2×", kRounds);
}

// ---- The word list ---------------------------------------------------------------------------

// A word file of about `size` bytes: lines that are left out (flags without bit 5, lines of 20
// to 60 bytes in a pseudo-random order), then the words, as many as fit a 64th of the size, at
// most the list's 324. `fillerOnly` false: the words alone.
std::string WordFile(size_t size, bool filler) {
    const char* const leftOut[] = {
        "1,\x82\xB1\x82\xC6\x82\xCE,a,b,23,c,d,e\r\n",
        "0,\x82\xA8\x82\xCD\x82\xE6\x82\xA4,\x83\x49\x83\x6E\x83\x88\x83\x45,ohayou,23,0,1,0\r\n",
        "17,\x82\xB3\x82\xE6\x82\xA4\x82\xC8\x82\xE7,x,sayounara,105,0,0,1\r\n",
        "3,\x82\xA0,a,a,1,0,0,0\r\n",
        "8,\x82\xA8\x82\xE0\x82\xB5\x82\xEB\x82\xA2\x82\xCB,omoshiroine,omoshiroine,300,1,1,1,"
        "x\r\n",
    };
    const int words =
        filler ? static_cast<int>(std::min<size_t>(kWordCapacity, size / 64)) : kWordCapacity;
    std::string tail;
    for (int k = 0; k < words; ++k)
        tail += "32,\x89\xCC\x82\xA4\x82\xBD" + std::to_string(k) + ",a,b," + std::to_string(k) +
                ",c,d,e\r\n";
    std::string text = "flags,word,x,y,number,z,w\r\n";
    uint32_t seed = 1;
    while (filler && text.size() + tail.size() < size) {
        seed = seed * 1103515245u + 12345u;
        text += leftOut[(seed >> 16) % std::size(leftOut)];
    }
    return text + tail;
}

// The word list loaded from files of 1 KiB to 16 MiB, against the file read whole in pieces of
// 64 KiB by plain calls.
void WordListRows(const std::string& folder) {
    struct Size {
        size_t bytes;
        const char* name;
        int runs;
    };
    for (const Size size :
         {Size{0, "324 words alone", 20}, Size{1024, "1 KiB", 50}, Size{64 * 1024, "64 KiB", 20},
          Size{1024 * 1024, "1 MiB", 5}, Size{16 * 1024 * 1024, "16 MiB", 1}}) {
        const std::string text = WordFile(size.bytes, size.bytes != 0);
        auto list = std::make_shared<WordList>();
        list->wordFile = folder + "/words-" + std::to_string(size.bytes) + ".csv";
        testing::WriteText(list->wordFile, text);
        const int32_t words =
            size.bytes ? static_cast<int32_t>(std::min<size_t>(kWordCapacity, size.bytes / 64))
                       : kWordCapacity;
        const Work load{[list, words] {
                            if (!LoadRecognitionWords(*list) || list->wordCount != words)
                                Complain("the word list is wrong");
                        },
                        [list] {
                            list->words.reset();
                            list->wordCount = 0;
                        }};
        char measure[160];
        std::snprintf(measure, sizeof measure, "Word list, %s (%zu B, %d words)", size.name,
                      text.size(), words);
        Compare(measure, load, "plain read in 64 KiB pieces",
                PlainReadInPieces(list->wordFile, 64 * 1024), size.runs, "≤ 3×");
    }
}

// A folder on a file system where a flush costs nothing (tmpfs); empty when there is none.
std::string FlushlessFolder() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "";
}

// The file system type of `folder` as the kernel names it.
std::string FileSystemOf(const std::string& folder) {
    std::string best, type;
    FILE* mounts = std::fopen("/proc/self/mounts", "r");
    if (!mounts)
        return "?";
    char dev[512], at[512], fs[64];
    const std::string real = std::filesystem::weakly_canonical(folder).string();
    while (std::fscanf(mounts, "%511s %511s %63s %*[^\n]", dev, at, fs) == 3) {
        const std::string mount = at;
        const bool under = real == mount || mount == "/" ||
                           (real.rfind(mount, 0) == 0 && real[mount.size()] == '/');
        if (under && mount.size() >= best.size()) {
            best = mount;
            type = fs;
        }
    }
    std::fclose(mounts);
    return type;
}

// A temporary folder inside `parent` (the system's temporary folder when empty), removed at
// the end.
struct Scratch {
    explicit Scratch(const std::string& parent) {
        std::string base =
            parent.empty() ? std::filesystem::temp_directory_path().string() : parent;
        std::string pattern = base + "/utaba-bench-XXXXXX";
        path = ::mkdtemp(pattern.data()) ? pattern : base;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// False when UTABA_BENCH_ONLY names rows that the part of `part` cannot hold: its set-up is
// then skipped too.
bool Wanted(const char* part) {
    const char* only = std::getenv("UTABA_BENCH_ONLY");
    return !only || std::strstr(only, part) || std::strstr(part, only);
}

}  // namespace
}  // namespace utaba

int main(int argc, char** argv) {
    using namespace utaba;
    if (argc > 1)
        g_rounds = std::max(3, std::atoi(argv[1]));
    const Scratch disk(""), memory(FlushlessFolder());
    const std::string diskFs = FileSystemOf(disk.path), memoryFs = FileSystemOf(memory.path);
    std::printf("In-process figures, %d rounds. Files on %s (%s) and %s (%s).\n\n", g_rounds,
                disk.path.c_str(), diskFs.c_str(), memory.path.c_str(), memoryFs.c_str());
    PrintRow("Measure", "Utaba", "Floor", "Ratio (middle half)", "Goal");
    PrintRow("---", "---", "---", "---", "---");
    if (Wanted("Dispatch search") || Wanted("Read of the 192 KiB window"))
        SearchRows(memory.path);

    const testing::Bytes typical = TypicalMainImage(23);
    if (Wanted("Whole splice")) {
        SpliceRows(memory.path + "/splice256k", memoryFs, typical, "256 KiB", 5);
        SpliceRows(disk.path + "/splice256k", diskFs + " with real flushes", typical, "256 KiB", 2);
        const std::string big = MakeLargeImage(memory.path + "/big.bin", 16 << 20, false);
        SpliceRows(memory.path + "/splice16m", memoryFs, testing::ReadBytes(big), "16 MiB", 5);
    }
    if (Wanted("Reads of"))
        ReadsRow(memory.path);

    // STARTUP.BIN of 256 KiB with 0, 50 and 500 copies present, of 16 MiB, and 1 GiB sparse.
    for (const auto& [folder, fs, runs] :
         {std::tuple{memory.path, memoryFs, 5}, std::tuple{disk.path, diskFs, 2}}) {
        if (!Wanted("Kept copy") && !Wanted("Disk of the kept copy"))
            break;
        const std::string image = folder + "/STARTUP.BIN";
        testing::WriteBytes(image, typical);
        for (size_t present : {size_t{0}, size_t{50}, size_t{500}})
            KeptCopyRow(image, "the 256 KiB `STARTUP.BIN`", fs, present, false, runs);
        const std::string big = MakeLargeImage(folder + "/big/STARTUP.BIN", 16 << 20, false);
        KeptCopyRow(big, "a 16 MiB `STARTUP.BIN`", fs, 0, false, 1, 15);
        const std::string sparse =
            MakeLargeImage(folder + "/sparse/STARTUP.BIN", uint64_t{1} << 30, true);
        KeptCopyRow(sparse, "a 1 GiB sparse `STARTUP.BIN`", fs, 0, true, 1, 9);
        SparseDiskRow(sparse, fs);
        std::filesystem::remove_all(folder + "/sparse");
        std::filesystem::remove_all(folder + "/big");
    }

    if (Wanted("Word list"))
        WordListRows(memory.path);
    if ((argc <= 2 || std::string(argv[2]) != "--no-copy") && Wanted("Sound copy"))
        CopyRows();
    return 0;
}
