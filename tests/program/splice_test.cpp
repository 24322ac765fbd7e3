// The song program loader and the splice writer, on real files in a temporary folder.
#include "program/splice.h"

#include <gtest/gtest.h>

#include <fstream>

#include "program/locator.h"
#include "res/messages.h"
#include "support/program_builders.h"
#include "toolkit/file_seam.h"

namespace utaba {
namespace {

using testing::Bytes;
using testing::GetLe32;
using testing::Le32Bytes;
using testing::MainImageBuilder;
using testing::PutLe32;
using testing::StandardMainImage;

constexpr int32_t kA = testing::kStdProgramAt;
constexpr int32_t kR = testing::kStdR;

// A song program of `length` bytes (at least 25) with operands of every kind: a jump into the
// program (offset 1), "no address" (offset 6), an address in the main image (offset 11), data
// (offset 16) and -2 (offset 21); then 0x83 bytes.
Bytes SongProgram(size_t length) {
    Bytes song =
        testing::ProgramBuilder().Jump(10).Start(-1).Branch(0x28000).Data(0xC4, 7).Jump(-2).bytes();
    song.resize(length, 0x83);
    return song;
}

// The song program as it must stand in the main image when its first byte is at `base`.
Bytes Moved(Bytes song, int32_t base) {
    PutLe32(song, 1, 10 + base);
    PutLe32(song, 21, base - 2);
    return song;
}

// `image` with `part` over the bytes from `at` on.
Bytes With(Bytes image, size_t at, const Bytes& part) {
    if (image.size() < at + part.size())
        image.resize(at + part.size(), 0);
    std::copy(part.begin(), part.end(), image.begin() + static_cast<ptrdiff_t>(at));
    return image;
}

Bytes Header(int32_t at, int32_t room) {
    Bytes header{0x81};
    PutLe32(header, 1, at + 9);
    PutLe32(header, 5, room);
    return header;
}

// What the file must hold after `song` was appended to `image`.
Bytes Appended(const Bytes& image, const Bytes& song) {
    const auto e = static_cast<int32_t>(image.size());
    Bytes out = With(image, kR, Le32Bytes(e));
    out = With(out, e, Header(e, static_cast<int32_t>(song.size()) + 256));
    out = With(out, e + 9, Moved(song, e + 9));
    out.resize(out.size() + 256, 0);
    return out;
}

class Splice : public ::testing::Test {
  protected:
    // Loads `song`, writes `image` and splices with number 23 picked and `answers` to the
    // questions. The result; the program image is checked to be back as loaded.
    bool Run(const Bytes& image, const Bytes& song, std::vector<int> answers = {}) {
        scene.WriteMain(image);
        scene.WriteSong(song);
        EXPECT_TRUE(LoadSongProgram(scene.state, scene.dialog, scene.songPath));
        scene.host.script().ClearRecord();
        scene.AnswerPicker(23);
        for (int answer : answers)
            scene.host.script().answers.push_back(answer);
        bool done = SpliceSongProgram(scene.state, scene.dialog, scene.mainPath);
        EXPECT_EQ(LoadedImage(), song) << "the program image is kept as loaded";
        return done;
    }

    Bytes LoadedImage() const {
        const uint8_t* p = scene.state.programImage.get();
        return Bytes(p, p + scene.state.programLength);
    }

    std::vector<int> Messages() { return scene.host.script().MessageIds(); }

    testing::SpliceScene scene;
};

TEST_F(Splice, LoadReadsAtMostTheBufferAndKeepsTheOldProgramWhenMissing) {
    Bytes big(12000);
    for (size_t k = 0; k < big.size(); ++k)
        big[k] = static_cast<uint8_t>(k * 7);
    scene.WriteSong(big);
    ASSERT_TRUE(LoadSongProgram(scene.state, scene.dialog, scene.songPath));
    EXPECT_EQ(LoadedImage(), Bytes(big.begin(), big.begin() + kProgramCapacity));
    const uint8_t* buffer = scene.state.programImage.get();

    scene.WriteSong({0x81, 0x05, 0, 0, 0, 0x83});
    ASSERT_TRUE(LoadSongProgram(scene.state, scene.dialog, scene.songPath));
    EXPECT_EQ(scene.state.programImage.get(), buffer);
    EXPECT_EQ(LoadedImage(), (Bytes{0x81, 0x05, 0, 0, 0, 0x83}));

    EXPECT_FALSE(LoadSongProgram(scene.state, scene.dialog, scene.dir.File("VELM2/none.BIN")));
    EXPECT_EQ(Messages(), (std::vector<int>{res::kMsgBinaryReadFailed}));
    EXPECT_EQ(scene.host.script().messages[0].icon, res::Icon::Error);
    EXPECT_EQ(LoadedImage(), (Bytes{0x81, 0x05, 0, 0, 0, 0x83}));
}

TEST_F(Splice, FitsBehindHeaderWithoutQuestion) {
    const Bytes image = StandardMainImage(23).Header(kA, 200).Fill(kA + 9, 300, 0xEE).bytes();
    const Bytes song = SongProgram(100);
    EXPECT_TRUE(Run(image, song));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(scene.Main(), With(image, kA + 9, Moved(song, kA + 9)));
}

TEST_F(Splice, DoesNotFitAsks112) {
    const Bytes image = StandardMainImage(23).Header(kA, 99).bytes();
    const Bytes song = SongProgram(100);
    EXPECT_FALSE(Run(image, song, {IDCANCEL}));
    EXPECT_EQ(scene.Main(), image);
    ASSERT_EQ(Messages(), (std::vector<int>{res::kMsgDoesNotFit}));
    const MessageRequest& shown = scene.host.script().messages[0];
    EXPECT_EQ(shown.text, res::FormatText(res::LoadText(res::kMsgDoesNotFit), "100", "99"));
    EXPECT_EQ(shown.buttons, res::Buttons::OkCancel);
    EXPECT_EQ(shown.icon, res::Icon::Information);

    EXPECT_TRUE(Run(image, song, {IDOK}));
    EXPECT_EQ(scene.Main(), Appended(image, song));
    EXPECT_EQ(scene.state.oldRoom, 356);
}

TEST_F(Splice, AppendedProgramBytes) {
    const Bytes image = StandardMainImage(23).bytes();  // zero bytes: measured to the end
    const auto e = static_cast<int32_t>(image.size());
    EXPECT_TRUE(Run(image, {0x81, 0x05, 0, 0, 0, 0x83}, {IDNO}));
    EXPECT_EQ(Messages(), (std::vector<int>{res::kMsgOverwriteOrAppend}));
    Bytes expected = With(image, kR, Le32Bytes(e));
    Bytes tail{0x81};
    for (const Bytes& part :
         {Le32Bytes(e + 9), Bytes{0x06, 0x01, 0, 0}, Bytes{0x81}, Le32Bytes(e + 14), Bytes{0x83}})
        tail.insert(tail.end(), part.begin(), part.end());
    tail.resize(tail.size() + 256, 0);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(scene.Main().size(), image.size() + 271);
    EXPECT_EQ(scene.Main(), expected);
}

TEST_F(Splice, MeasuredRoomAsks111) {
    // The measuring example: a program at 1000 that measures to a room of 7, then old bytes.
    MainImageBuilder builder = StandardMainImage(23, 1000);
    builder.Put(1000, {0xE0, 0xF3, 0x03, 0, 0, 0x83, 0xC5, 0, 0, 0, 0, 0x81, 0xE8, 0x03, 0, 0})
        .Fill(1016, 8, 0xAA);
    const Bytes image = builder.bytes();
    const Bytes song = testing::ProgramBuilder().Jump(4).bytes();  // 5 bytes

    EXPECT_FALSE(Run(image, song, {IDCANCEL}));
    EXPECT_EQ(scene.Main(), image);

    EXPECT_TRUE(Run(image, song, {IDYES}));
    Bytes moved = song;
    PutLe32(moved, 1, 1009 + 4);
    EXPECT_EQ(scene.Main(), With(With(image, 1000, Header(1000, 7)), 1009, moved));
    EXPECT_EQ(scene.Main()[1014], 0x00);  // the two bytes after the program are the old ones
    EXPECT_EQ(scene.Main()[1015], 0x00);

    EXPECT_TRUE(Run(image, song, {IDNO}));
    const auto e = static_cast<int32_t>(image.size());
    PutLe32(moved, 1, e + 9 + 4);
    Bytes expected = With(With(image, kR, Le32Bytes(e)), e, Header(e, 261));
    expected = With(expected, e + 9, moved);
    expected.resize(expected.size() + 256, 0);
    EXPECT_EQ(scene.Main(), expected);
    EXPECT_EQ(Messages(), (std::vector<int>{res::kMsgOverwriteOrAppend}));
}

TEST_F(Splice, MeasuredRoomTooSmallAsks112) {
    const Bytes image = StandardMainImage(23).MeasuredProgram(kA, 30).bytes();
    const Bytes song = SongProgram(31);
    EXPECT_TRUE(Run(image, song, {IDOK}));
    EXPECT_EQ(scene.host.script().messages.at(0).text,
              res::FormatText(res::LoadText(res::kMsgDoesNotFit), "31", "30"));
    EXPECT_EQ(scene.Main(), Appended(image, song));
}

TEST_F(Splice, AppendedProgramIsLaterOverwrittenInPlace) {
    const Bytes image = StandardMainImage(23).Header(kA, 10).bytes();
    ASSERT_TRUE(Run(image, SongProgram(40), {IDOK}));
    const Bytes once = scene.Main();
    const auto e = static_cast<int32_t>(image.size());
    const Bytes song = SongProgram(40 + 256);
    EXPECT_TRUE(Run(once, song));
    EXPECT_EQ(Messages(), std::vector<int>{});
    EXPECT_EQ(scene.Main(), With(once, e + 9, Moved(song, e + 9)));
}

// The measured room is -9 when the old program's address A reads nothing: past the end of the
// file, or negative (the file is never read before its start). The program cannot fit, so 112
// offers to append it.
TEST_F(Splice, ProgramAddressPastTheEndOrNegativeShowsMinusNine) {
    const Bytes song = SongProgram(30);
    for (int32_t a : {0x7FFFFF00, -100, INT32_MIN}) {
        SCOPED_TRACE(a);
        const Bytes image = StandardMainImage(23, a).bytes();
        EXPECT_FALSE(Run(image, song, {IDCANCEL}));
        EXPECT_EQ(
            scene.host.script().messages.at(0).text,
            res::FormatText(res::LoadText(res::kMsgDoesNotFit), std::to_string(song.size()), "-9"));
        EXPECT_EQ(scene.Main(), image);
    }
    const Bytes image = StandardMainImage(23, -100).bytes();
    EXPECT_TRUE(Run(image, song, {IDOK}));
    EXPECT_EQ(scene.Main(), Appended(image, song));
}

TEST_F(Splice, ReadOnlyMainImageGives110AfterTheNumberWasStored) {
    const Bytes image = StandardMainImage(23).Header(kA, 200).bytes();
    // The first open of the main image is the locator's read; the second, for writing, fails.
    FileFault second(FileStep::Open, FileErrorKind::AccessDenied, 2, "STARTUP.BIN");
    ScopedFileFaults scope(second);
    EXPECT_FALSE(Run(image, SongProgram(50)));
    EXPECT_EQ(Messages(), (std::vector<int>{res::kMsgProgramOpenFailed}));
    EXPECT_EQ(scene.RememberedNumber(), "23");
    EXPECT_EQ(scene.Main(), image);
}

TEST_F(Splice, RelocationOverflowLeavesTheFile) {
    const Bytes image = StandardMainImage(23).Header(kA, 100000).bytes();
    scene.WriteMain(image);
    // More operands than any loaded image can hold: a program image made by hand.
    testing::ProgramBuilder many;
    for (int k = 0; k <= kRelocCapacity; ++k)
        many.Jump(0);
    scene.state.programImage = std::make_unique<uint8_t[]>(many.size());
    std::copy(many.bytes().begin(), many.bytes().end(), scene.state.programImage.get());
    scene.state.programLength = static_cast<int32_t>(many.size());
    scene.AnswerPicker(23);
    EXPECT_FALSE(SpliceSongProgram(scene.state, scene.dialog, scene.mainPath));
    EXPECT_EQ(Messages(), (std::vector<int>{res::kMsgRelocOverflow}));
    EXPECT_EQ(scene.Main(), image);
}

// A failure at any write of an append leaves the dispatch pointing at the old program: the
// operand at R is written only once the new program is wholly in the file.
TEST_F(Splice, FailedAppendNeverRedirectsTheDispatch) {
    const Bytes image = StandardMainImage(23).Header(kA, 5).bytes();
    const Bytes song = SongProgram(60);
    int failures = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        FileFault fault(FileStep::Write, FileErrorKind::DiskFull, n, scene.mainPath);
        ScopedFileFaults scope(fault);
        scene.WriteMain(image);
        scene.WriteSong(song);
        ASSERT_TRUE(LoadSongProgram(scene.state, scene.dialog, scene.songPath));
        scene.AnswerPicker(23);
        scene.host.script().answers.push_back(IDOK);
        if (!fault.Fired()) {
            try {
                SpliceSongProgram(scene.state, scene.dialog, scene.mainPath);
            } catch (const FileError& error) {
                EXPECT_EQ(error.kind, FileErrorKind::DiskFull);
                EXPECT_EQ(error.path, scene.mainPath);
            }
        }
        if (!fault.Fired()) {
            EXPECT_EQ(scene.Main(), Appended(image, song));
            break;
        }
        ++failures;
        EXPECT_EQ(GetLe32(scene.Main(), kR), kA);
        EXPECT_EQ(LoadedImage(), song);
    }
    EXPECT_GE(failures, 2);
}

// Writes `bytes` at `offset` of the existing file `path`, which grows sparsely.
void WriteAt(const std::string& path, uint64_t offset, const Bytes& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadAt(const std::string& path, uint64_t offset, size_t count) {
    std::ifstream file(path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    Bytes out(count);
    file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count));
    return out;
}

TEST_F(Splice, AddressesWrapAtThirtyTwoBits) {
    // An old program with a header just below 2 GiB, in a sparse file: the base A + 9 is near
    // the top of the signed range and a moved address wraps past it.
    constexpr int32_t a = 0x7FFFFFF0;
    const Bytes image = StandardMainImage(23, a).bytes();
    scene.WriteMain(image);
    WriteAt(scene.mainPath, a, Header(a, 100));
    const Bytes song = testing::ProgramBuilder().Jump(10).Jump(-1).End().bytes();
    scene.WriteSong(song);
    ASSERT_TRUE(LoadSongProgram(scene.state, scene.dialog, scene.songPath));
    scene.AnswerPicker(23);
    ASSERT_TRUE(SpliceSongProgram(scene.state, scene.dialog, scene.mainPath));
    Bytes expected = song;
    PutLe32(expected, 1, static_cast<int32_t>(0x7FFFFFF9u + 10u));
    EXPECT_EQ(ReadAt(scene.mainPath, uint64_t(a) + 9, song.size()), expected);
    EXPECT_EQ(GetLe32(expected, 1), INT32_MIN + 3);
}

}  // namespace
}  // namespace utaba
