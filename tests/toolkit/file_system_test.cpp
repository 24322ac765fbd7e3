// The file class against the real system: open modes, exclusive access, the errors of a failed
// open, and paths with Japanese names (UTF-8 inside the program, wide on Windows).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "toolkit/app_paths.h"
#include "toolkit/file.h"
#include "toolkit/file_copy.h"
#include "toolkit/text.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace utaba {
namespace {

using testing::TempDir;

TEST(FileSystem, OpenModesCreateCutAndKeepAsPromised) {
    TempDir dir;
    const std::string path = dir.File("カード/SONG_DATA.BIN");
    CFile f;
    EXPECT_EQ(f.Open(path, CFile::Mode::Read).kind, FileErrorKind::FileNotFound);
    EXPECT_FALSE(f.Open(path, CFile::Mode::WriteExisting));
    EXPECT_FALSE(testing::Exists(path));

    ASSERT_TRUE(f.Open(path, CFile::Mode::Create));
    f.Write("abcdef", 6);
    f.Close();

    ASSERT_TRUE(f.Open(path, CFile::Mode::WriteExisting));
    EXPECT_EQ(f.Seek(2), 2u);
    f.Write("XY", 2);
    f.Close();
    EXPECT_EQ(testing::ReadText(path), "abXYef");

    ASSERT_TRUE(f.Open(path, CFile::Mode::Read));
    EXPECT_EQ(f.SeekToEnd(), 6u);
    f.Seek(4);
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
    f.Close();

    ASSERT_TRUE(f.Open(path, CFile::Mode::Create));
    f.Close();
    EXPECT_EQ(testing::ReadText(path), "");
}

TEST(FileSystem, AnOpenFileIsExclusive) {
    TempDir dir;
    const std::string path = dir.File("VELM_SONG.BIN");
    testing::WriteText(path, "keep");
    CFile first;
    ASSERT_TRUE(first.Open(path, CFile::Mode::Read));
    for (CFile::Mode mode : {CFile::Mode::Read, CFile::Mode::WriteExisting, CFile::Mode::Create}) {
        CFile second;
        const FileResult opened = second.Open(path, mode);
        EXPECT_FALSE(opened);
        EXPECT_EQ(opened.kind, FileErrorKind::SharingViolation);
    }
    first.Close();
    EXPECT_EQ(testing::ReadText(path), "keep");  // the refused Create did not cut it
    CFile again;
    EXPECT_TRUE(again.Open(path, CFile::Mode::Read));
}

// A file opened shared is never in use for another reader of it, and a folder is refused as a
// file that is no regular file, as the other modes refuse it.
TEST(FileSystem, AFileOpenedSharedIsReadByTwoReadersAtOnce) {
    TempDir dir;
    const std::string path = dir.File("Ninshiki.csv");
    testing::WriteText(path, "keep");
    CFile first, second;
    ASSERT_TRUE(first.Open(path, CFile::Mode::ReadShared));
    ASSERT_TRUE(second.Open(path, CFile::Mode::ReadShared));
    char a[8] = {}, b[8] = {};
    EXPECT_EQ(first.Read(a, sizeof a), 4u);
    EXPECT_EQ(second.Read(b, sizeof b), 4u);
    EXPECT_EQ(std::string(a, 4) + std::string(b, 4), "keepkeep");
    CFile folder;
    const FileResult refused = folder.Open(dir.path().string(), CFile::Mode::ReadShared);
    EXPECT_FALSE(refused);
}

TEST(FileSystem, AFailedOpenTellsWhy) {
    TempDir dir;
    CFile f;
    const FileResult missing =
        f.Open(dir.File("no-folder") + kPathSeparator + "x.bin", CFile::Mode::Read);
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.kind,
              kPathSeparator == '\\' ? FileErrorKind::BadPath : FileErrorKind::FileNotFound);
    EXPECT_FALSE(missing.reason.empty());
    // A folder is not a file, and the open says so.
    const FileResult folder = f.Open(dir.path().string(), CFile::Mode::Read);
    EXPECT_FALSE(folder);
    EXPECT_FALSE(folder.reason.empty());
    EXPECT_FALSE(f.IsOpen());
}

TEST(FileSystem, RenameReplacesAndRemoveDeletes) {
    TempDir dir;
    const std::string from = dir.File("新.tmp");
    const std::string to = dir.File("歌.BIN");
    testing::WriteText(from, "new");
    testing::WriteText(to, "old");
    EXPECT_TRUE(RenameFile(from, to));
    EXPECT_EQ(testing::ReadText(to), "new");
    EXPECT_FALSE(testing::Exists(from));
    EXPECT_TRUE(RemoveFile(to));
    EXPECT_FALSE(RemoveFile(to));
}

// The safe copy: a copy replaces an older file, leaves no temporary file, and is a plain writable
// file even when its source is read-only, so the next copy can replace it.
TEST(FileSystem, TheSafeCopyReplacesAndLeavesAPlainFile) {
    TempDir dir;
    const std::string from = dir.File("音楽/歌.wav");
    const std::string to = dir.File("カード/VELM_SONG.wav");
    std::vector<uint8_t> sound(3 << 20);  // more than one piece of the copy
    for (size_t k = 0; k < sound.size(); ++k)
        sound[k] = static_cast<uint8_t>(k * 7 + k / 4099);
    testing::WriteBytes(from, sound);
    testing::WriteBytes(to, std::vector<uint8_t>(10, 0x42));
    namespace fs = std::filesystem;
    auto fsPath = [](const std::string& utf8) {
        return fs::path(std::u8string(utf8.begin(), utf8.end()));
    };
    fs::permissions(fsPath(from), fs::perms::owner_read, fs::perm_options::replace);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(CopyFileSafely(from, to), CopyOutcome::Copied);
        EXPECT_EQ(testing::ReadBytes(to), sound);
        EXPECT_TRUE((fs::status(fsPath(to)).permissions() & fs::perms::owner_write) !=
                    fs::perms::none);
        EXPECT_FALSE(testing::Exists(dir.File("カード/~VELM_SONG.wav.utaba-copy")));
    }
    EXPECT_EQ(CopyFileSafely(to, dir.File("カード/./VELM_SONG.wav")), CopyOutcome::SameFile);
    fs::permissions(fsPath(from), fs::perms::owner_all, fs::perm_options::replace);
}

#ifndef _WIN32
// A source with holes is copied with its holes: the copy holds the same bytes, a copy from the
// start takes no more of the device than the source, and a copy that starts inside the file or
// stops at a limit takes just those bytes, whether the part starts or ends in data or in a hole.
TEST(FileSystem, ACopyOfAFileWithHolesKeepsTheHoles) {
    TempDir dir;
    const std::string from = dir.File("sparse.bin");
    constexpr uint64_t kLength = 8u << 20;
    {
        CFile f;
        ASSERT_TRUE(f.Open(from, CFile::Mode::Create));
        f.Write(std::string(5000, 'a').data(), 5000);
        f.Seek(3u << 20);
        f.Write(std::string(70000, 'b').data(), 70000);
        f.Truncate(kLength);
        f.Close();
    }
    struct stat source {};
    ASSERT_EQ(::stat(from.c_str(), &source), 0);
    if (static_cast<uint64_t>(source.st_blocks) * 512 >= kLength)
        GTEST_SKIP() << "the file system keeps no holes";
    const std::vector<uint8_t> bytes = testing::ReadBytes(from);
    struct Case {
        uint64_t start, limit;
    };
    for (const Case c : {Case{0, UINT64_MAX}, Case{4000, UINT64_MAX}, Case{0, (3u << 20) + 10},
                         Case{1u << 20, 1u << 20}, Case{kLength, UINT64_MAX}}) {
        const std::string to = dir.File("copy.bin");
        CFile in, out;
        ASSERT_TRUE(in.Open(from, CFile::Mode::Read));
        ASSERT_TRUE(out.Open(to, CFile::Mode::Create));
        in.Seek(c.start);
        const uint64_t want = std::min(c.limit, kLength - c.start);
        EXPECT_EQ(out.CopyFrom(in, c.limit), want) << c.start;
        // A copy from the start takes no more of the device than the source.
        struct stat copy {};
        ASSERT_EQ(::stat(to.c_str(), &copy), 0);
        if (c.start == 0) {
            EXPECT_LE(copy.st_blocks, source.st_blocks) << c.limit;
        }
        // Both files stand where the copy ended.
        uint8_t next = 0;
        EXPECT_EQ(in.Read(&next, 1), c.start + want < kLength ? 1u : 0u) << c.start;
        out.Write("!", 1);
        out.Close();
        in.Close();
        std::vector<uint8_t> expected(bytes.begin() + static_cast<ptrdiff_t>(c.start),
                                      bytes.begin() + static_cast<ptrdiff_t>(c.start + want));
        expected.push_back('!');
        EXPECT_EQ(testing::ReadBytes(to), expected) << c.start;
        RemoveFile(to);
    }
}
#endif

TEST(FileSystem, TheExecutablePathIsAbsoluteAndNamesThisProgram) {
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_NE(exe.find(kPathSeparator), std::string::npos);
    EXPECT_EQ(ApplicationName(), "test_toolkit");
}

}  // namespace
}  // namespace utaba
