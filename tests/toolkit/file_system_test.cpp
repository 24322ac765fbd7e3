// The file class against the real system: open modes, exclusive access, the errors of a failed
// open, and paths with Japanese names (UTF-8 inside the program, wide on Windows).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "toolkit/app_paths.h"
#include "toolkit/file.h"
#include "toolkit/file_copy.h"
#include "toolkit/text.h"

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

// The safe copy with the system's own copy step (CopyFileW on Windows): a copy replaces an
// older file, leaves no temporary file, and is a plain writable file even when its source is
// read-only, so the next copy can replace it.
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

TEST(FileSystem, TheExecutablePathIsAbsoluteAndNamesThisProgram) {
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_NE(exe.find(kPathSeparator), std::string::npos);
    EXPECT_EQ(ApplicationName(), "test_toolkit");
}

}  // namespace
}  // namespace utaba
