// Figures of program splicing, side by side: the raw read of the bytes that the locator and
// the scan examine, the dispatch search on a worst-case and a typical window, the relocation
// scan of a full song program image, whole locations and splices, and the bytes that a splice
// reads and writes (counted by the system for this process, /proc/self/io) and its flushes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>

#include "bench_images.h"
#include "program/locator.h"
#include "program/relocation.h"
#include "program/splice.h"
#include "support/program_builders.h"
#include "toolkit/file.h"
#include "toolkit/file_seam.h"

namespace utaba {
namespace {

using testing::Bytes;

using bench::FullSongImage;
using bench::TypicalMainImage;

struct IoCounts {
    uint64_t read = 0, written = 0;
};

IoCounts ReadIo() {
    std::ifstream io("/proc/self/io");
    IoCounts counts;
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            counts.read = value;
        else if (key == "wchar:")
            counts.written = value;
    }
    return counts;
}

void RawRead(benchmark::State& st, size_t count) {
    testing::TempDir dir;
    const std::string path = dir.File("STARTUP.BIN");
    testing::WriteBytes(path, TypicalMainImage(23));
    Bytes buffer(count);
    for (auto _ : st) {
        CFile file;
        file.Open(path, CFile::Mode::Read);
        benchmark::DoNotOptimize(file.Read(buffer.data(), count));
        file.Close();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * count));
}

void BM_RawReadDispatchWindow(benchmark::State& st) {
    RawRead(st, kDispatchWindowSize);
}
BENCHMARK(BM_RawReadDispatchWindow);

void BM_RawReadSongImage(benchmark::State& st) {
    RawRead(st, kProgramCapacity);
}
BENCHMARK(BM_RawReadSongImage);

void Search(benchmark::State& st, const Bytes& window, int32_t number, bool found) {
    for (auto _ : st) {
        int32_t r = FindDispatch(window.data(), kDispatchWindowSize, number);
        benchmark::DoNotOptimize(r);
        if ((r != 0) != found)
            st.SkipWithError("unexpected search result");
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kDispatchWindowSize));
}

// Every seventh position a full pattern whose handler leads nowhere: all 32768 positions
// tried, 4681 handlers followed.
void BM_FindDispatchWorstCase(benchmark::State& st) {
    Search(st, testing::NearMatchWindow(30), 30, false);
}
BENCHMARK(BM_FindDispatchWorstCase);

void BM_FindDispatchTypical(benchmark::State& st) {
    Search(st, TypicalMainImage(23), 23, true);
}
BENCHMARK(BM_FindDispatchTypical);

// The locator's own file work, without the picker and the settings file: read the window,
// search it, read the header.
void BM_LocateFileAndSearch(benchmark::State& st) {
    testing::TempDir dir;
    const std::string path = dir.File("STARTUP.BIN");
    testing::WriteBytes(path, TypicalMainImage(23));
    Bytes buffer(kDispatchWindowSize);
    for (auto _ : st) {
        CFile file;
        file.Open(path, CFile::Mode::Read);
        uint32_t n = static_cast<uint32_t>(file.Read(buffer.data(), kDispatchWindowSize));
        int32_t r = FindDispatch(buffer.data(), n, 23);
        uint8_t header[8];
        file.Seek(static_cast<uint32_t>(testing::GetLe32(buffer, static_cast<size_t>(r))) + 1);
        benchmark::DoNotOptimize(file.Read(header, sizeof header));
        file.Close();
    }
}
BENCHMARK(BM_LocateFileAndSearch);

// The measuring walk over a whole window of typical byte code that never ends.
void BM_MeasureRoomWindow(benchmark::State& st) {
    Bytes code = TypicalMainImage(23);
    for (uint8_t& b : code)
        if (b == 0x81 || b == 0xE0)
            b = 0x00;
    for (auto _ : st)
        benchmark::DoNotOptimize(MeasureRoom(code.data(), kDispatchWindowSize, 0));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kDispatchWindowSize));
}
BENCHMARK(BM_MeasureRoomWindow);

void BM_ScanRelocations(benchmark::State& st) {
    testing::SpliceScene scene;
    scene.Load(FullSongImage());
    for (auto _ : st)
        benchmark::DoNotOptimize(ScanRelocations(scene.program));
    st.counters["entries"] = scene.program.relocCount;
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kProgramCapacity));
}
BENCHMARK(BM_ScanRelocations);

void BM_LocateDispatchWhole(benchmark::State& st) {
    testing::SpliceScene scene;
    scene.WriteMain(TypicalMainImage(23));
    for (auto _ : st)
        benchmark::DoNotOptimize(bench::LocateInFile(scene.mainPath, 23));
}
BENCHMARK(BM_LocateDispatchWhole);

// A whole splice on files: load the song program, locate, write. `append` restores the main
// image (outside the timing) before each run so every run appends to the same file.
void Splice(benchmark::State& st, bool append) {
    testing::SpliceScene scene;
    Bytes image = TypicalMainImage(23);
    if (append)
        testing::PutLe32(image, testing::kStdProgramAt + 5, 10);  // the room is too small
    scene.WriteMain(image);
    scene.WriteSong(FullSongImage());
    const auto splice = [&] {
        LoadSongProgram(scene.songPath, scene.program);
        std::optional<DispatchSite> site = bench::LocateInFile(scene.mainPath, 23);
        CFile file;
        if (!site || !file.Open(scene.mainPath, CFile::Mode::Update))
            return false;
        OpenedByteFile main(file);
        SpliceWriteResult outcome = SpliceSongProgram(
            main, scene.program, *site,
            [](SpliceQuestion, int32_t, int32_t) { return SpliceAnswer::Append; });
        file.Close();
        return outcome == SpliceWriteResult::Written;
    };
    // The flushes of one splice, counted through the file seam before the timed runs.
    size_t flushes = 0;
    {
        FileFault steps;
        ScopedFileFaults seam(steps);
        splice();
        for (const FileStepRecord& step : steps.Steps())
            flushes += step.step == FileStep::Flush;
        scene.WriteMain(image);
    }
    IoCounts total;
    for (auto _ : st) {
        if (append) {
            st.PauseTiming();
            scene.WriteMain(image);
            st.ResumeTiming();
        }
        IoCounts before = ReadIo();
        if (!splice()) {
            st.SkipWithError("the splice failed");
            break;
        }
        IoCounts after = ReadIo();
        total.read += after.read - before.read;
        total.written += after.written - before.written;
    }
    // Bytes per splice through read(2) and write(2).
    const double runs = static_cast<double>(st.iterations());
    st.counters["read_B"] = static_cast<double>(total.read) / runs;
    st.counters["written_B"] = static_cast<double>(total.written) / runs;
    st.counters["main_image_B"] = static_cast<double>(image.size());
    st.counters["flushes"] = static_cast<double>(flushes);
}

void BM_SpliceInPlace(benchmark::State& st) {
    Splice(st, false);
}
BENCHMARK(BM_SpliceInPlace);

void BM_SpliceAppend(benchmark::State& st) {
    Splice(st, true);
}
BENCHMARK(BM_SpliceAppend);

}  // namespace
}  // namespace utaba

BENCHMARK_MAIN();
