// Files that are not what they seem, whole-file replacement and the settings store's refusals,
// against the real file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "toolkit/atomic_file.h"
#include "toolkit/file.h"
#include "toolkit/file_seam.h"
#include "toolkit/kept_copies.h"
#include "toolkit/read_back.h"
#include "toolkit/settings_store.h"
#include "toolkit/text.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace utaba {
namespace {

using testing::TempDir;
using Bytes = std::vector<uint8_t>;

TEST(Utf8Paths, AnInvalidByteNeverSwallowsASeparator) {
    struct Case {
        std::string path, folder, name;
    };
    const Case cases[] = {
        {"card/caf\xE9/STARTUP.BIN", "card/caf\xE9", "STARTUP.BIN"},
        {"card/\xE3\x81/STARTUP.BIN", "card/\xE3\x81", "STARTUP.BIN"},  // a cut-off sequence
        {"card/\xF0\x9F\x8E/x", "card/\xF0\x9F\x8E", "x"},
        {"card/\xC0\xAF/x", "card/\xC0\xAF", "x"},  // an overlong "/" is no separator
        {"card/\xED\xA0\x80/x", "card/\xED\xA0\x80", "x"},
        {"\xE9", "", "\xE9"},
        {"歌/曲.wav", "歌", "曲.wav"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderOf(c.path, '/'), c.folder) << c.path;
        EXPECT_EQ(FileNameOf(c.path, '/'), c.name) << c.path;
    }
    EXPECT_TRUE(EqualsNoCase(FileNameOf("card/caf\xE9/startup.bin", '/'), "STARTUP.BIN"));
    EXPECT_EQ(CharLength("\xE9/", 0), 1u);
    EXPECT_EQ(CharLength("\xE3\x81\x82", 0), 3u);
    EXPECT_EQ(CutToBytes("a\xE9\xE9", 2), "a\xE9");
}

TEST(Utf8Paths, CodePage932LengthsDecideTheCut) {
    std::string kana;
    for (int i = 0; i < 10; ++i)
        kana += "あ";
    EXPECT_EQ(CutToCp932Bytes(kana, 20), kana);
    EXPECT_EQ(CutToCp932Bytes(kana, 19), kana.substr(0, 27));
    EXPECT_EQ(CutToCp932Bytes("ｱｲｳ", 2), "ｱｲ");  // half-width katakana: one byte each
}

TEST(Replace, WritesTheWholeFileAndLeavesNothingElse) {
    TempDir dir;
    const std::string path = dir.File("card/SONG_DATA.BIN");
    const Bytes first(16, 1), second(16, 2);
    ASSERT_TRUE(ReplaceFileContents(path, first));
    ASSERT_TRUE(ReplaceFileContents(path, second));
    EXPECT_EQ(testing::ReadBytes(path), second);
    EXPECT_EQ(testing::ListFiles(dir.File("card")), (std::vector<std::string>{"SONG_DATA.BIN"}));
}

TEST(Replace, AFailureAtAnyStepKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("SONG_NO.BIN");
    const Bytes old = {0, 3};
    for (FileStep step :
         {FileStep::Open, FileStep::Write, FileStep::Flush, FileStep::Close, FileStep::Rename}) {
        SCOPED_TRACE(FileStepName(step));
        testing::WriteBytes(path, old);
        FileFault fault(step, FileErrorKind::HardIO);
        ScopedFileFaults scope(fault);
        if (step == FileStep::Open) {
            EXPECT_FALSE(ReplaceFileContents(path, Bytes{0, 9}));
        } else {
            try {
                ReplaceFileContents(path, Bytes{0, 9});
                ADD_FAILURE() << "no error";
            } catch (const FileError& e) {
                EXPECT_EQ(e.path, path);  // the user's file, not the new one beside it
                EXPECT_EQ(e.kind, FileErrorKind::HardIO);
            }
        }
        EXPECT_TRUE(fault.Fired());
        EXPECT_EQ(testing::ReadBytes(path), old);
        EXPECT_EQ(testing::ListFiles(dir.path().string()),
                  (std::vector<std::string>{"SONG_NO.BIN"}));
    }
}

// The read-back reads a file meant to be short in one piece of its length and one byte more:
// a file one byte longer or shorter, or with its last byte changed, must still fail it, on
// either side of the largest piece.
TEST(ReadBack, TellsAFileThatHoldsOtherBytesAtAnyLength) {
    TempDir dir;
    const std::string path = dir.File("SONG_DATA.BIN");
    constexpr size_t kPiece = CFile::kReadPastCachePiece;
    for (size_t length : {size_t{0}, size_t{40}, kPiece - 1, kPiece, kPiece + 1}) {
        SCOPED_TRACE(length);
        Bytes meant(length);
        for (size_t i = 0; i < length; ++i)
            meant[i] = static_cast<uint8_t>(i * 7 + 1);
        Bytes longer = meant, shorter = meant, changed = meant;
        longer.push_back(0);
        if (length > 0) {
            shorter.pop_back();
            changed.back() ^= 0xFF;
        }
        testing::WriteBytes(path, meant);
        EXPECT_TRUE(FileHolds(path, meant));
        testing::WriteBytes(path, longer);
        EXPECT_FALSE(FileHolds(path, meant));
        if (length > 0) {
            for (const Bytes& other : {shorter, changed}) {
                testing::WriteBytes(path, other);
                EXPECT_FALSE(FileHolds(path, meant));
            }
        }
    }
    EXPECT_FALSE(FileHolds(dir.File("missing.BIN"), Bytes{}));
}

TEST(Replace, LeftoversOfAKilledRunAreRemovedByTheNextWrite) {
    TempDir dir;
    const std::string path = dir.File("SONG01.BIN");
    testing::WriteText(dir.File("~SONG01.BIN.4d2-1.utaba-tmp"), "half");
    testing::WriteText(dir.File("~SONG02.BIN.4d2-1.utaba-tmp"), "another file's");
    ASSERT_TRUE(ReplaceFileContents(path, Bytes(16, 0)));
    EXPECT_EQ(testing::ListFiles(dir.path().string()),
              (std::vector<std::string>{"SONG01.BIN", "~SONG02.BIN.4d2-1.utaba-tmp"}));
}

// The new file of one name is never taken for that of a name it begins with: a record named
// SONG07 beside its sound copy SONG07.wav, whose new file waits for the record to be written.
TEST(Replace, ANewFileBelongsToItsOwnNameOnly) {
    const struct {
        const char* name;
        const char* target;
        bool ours;
    } cases[] = {
        {"~SONG07.4d2-1.utaba-tmp", "SONG07", true},
        {"~SONG07.wav.4d2-1.utaba-tmp", "SONG07.wav", true},
        {"~SONG07.wav.4d2-1.utaba-tmp", "SONG07", false},
        {"~SONG07.BIN.4d2-1.utaba-tmp", "SONG07", false},
        {"~SONG07.-1.utaba-tmp", "SONG07", false},
        {"~SONG07.4d2-.utaba-tmp", "SONG07", false},
        {"~SONG07.4D2-1.utaba-tmp", "SONG07", false},
        {"~SONG07.utaba-tmp", "SONG07", false},
        {"SONG07.4d2-1.utaba-tmp", "SONG07", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsReplacementOf(c.name, c.target), c.ours) << c.name << " of " << c.target;
}

#ifndef _WIN32
// A FIFO, a device, a directory and a socket are refused at open at once, in every mode; the
// open never waits for a peer.
TEST(NotARegularFile, IsRefusedAtOpenWithoutBlocking) {
    alarm(20);  // a blocked open would otherwise hang the suite
    TempDir dir;
    const std::string fifo = dir.File("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.File("folder.BIN");
    std::filesystem::create_directory(folder);
    const std::string socketPath = dir.File("s.BIN");
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    for (const std::string& path :
         {fifo, folder, socketPath, std::string("/dev/zero"), std::string("/dev/null")}) {
        for (CFile::Mode mode : {CFile::Mode::Read, CFile::Mode::WriteExisting, CFile::Mode::Update,
                                 CFile::Mode::Create}) {
            CFile f;
            EXPECT_FALSE(f.Open(path, mode)) << path << " mode " << static_cast<int>(mode);
        }
        if (path.rfind("/dev/", 0) != 0) {
            EXPECT_FALSE(ReplaceFileContents(path, Bytes{1})) << path;
        }
    }
    ::close(s);
    alarm(0);
}

// Links: the chosen name of a link to a file writes that file; a dangling or looping link is
// a file that cannot be made. A new file is never made through a link.
TEST(Links, AreResolvedOrRefused) {
    TempDir dir;
    const std::string real = dir.File("real.BIN");
    testing::WriteText(real, "old");
    std::filesystem::create_symlink(real, dir.File("link.BIN"));
    std::filesystem::create_symlink(dir.File("nowhere"), dir.File("dangling.BIN"));
    std::filesystem::create_symlink(dir.File("loop.BIN"), dir.File("loop.BIN"));
    ASSERT_TRUE(ReplaceFileContents(dir.File("link.BIN"), Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(testing::ReadText(real), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.BIN")));
    EXPECT_FALSE(ReplaceFileContents(dir.File("dangling.BIN"), Bytes{1}));
    EXPECT_FALSE(ReplaceFileContents(dir.File("loop.BIN"), Bytes{1}));
    EXPECT_FALSE(testing::Exists(dir.File("nowhere")));

    CFile f;
    EXPECT_FALSE(f.Open(dir.File("dangling.BIN"), CFile::Mode::CreateNew));
    EXPECT_FALSE(testing::Exists(dir.File("nowhere")));
}

// Utaba.ini as a FIFO: reads give the defaults and writes are refused, at once.
TEST(SettingsStore, AFifoIsNeitherReadNorWritten) {
    alarm(20);
    TempDir dir;
    const std::string ini = dir.File("Utaba.ini");
    ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    EXPECT_EQ(GetProfileInt("MODE", "COUNT", 5, ini), 5);
    EXPECT_FALSE(WriteProfileString("MODE", "COUNT", "3", ini));
    alarm(0);
}
#endif

TEST(SettingsStore, ALineBreakInAValueIsNeverWritten) {
    TempDir dir;
    const std::string ini = dir.File("Utaba.ini");
    ASSERT_TRUE(WriteProfileString("PROGRAM", "DATA_PATH", "card", ini));
    for (const char* value : {"x\n[MODE]\nMULTI=1", "x\rMULTI=1", "\n"})
        EXPECT_FALSE(WriteProfileString("PROGRAM", "DATA_PATH", value, ini));
    EXPECT_EQ(GetProfileString("PROGRAM", "DATA_PATH", "", ini), "card");
    EXPECT_EQ(GetProfileInt("MODE", "MULTI", 7, ini), 7);
}

// A write that changes nothing leaves the file as it is: not replaced, not even touched.
TEST(SettingsStore, AWriteThatChangesNothingLeavesTheFile) {
    TempDir dir;
    const std::string ini = dir.File("Utaba.ini");
    ASSERT_TRUE(WriteProfileString("PROGRAM", "BINARY_DISPATCH", "30", ini));
    FileFault record;
    ScopedFileFaults scope(record);
    EXPECT_TRUE(WriteProfileString("PROGRAM", "BINARY_DISPATCH", "30", ini));
    for (const FileStepRecord& step : record.Steps())
        EXPECT_TRUE(step.step == FileStep::Open || step.step == FileStep::Read ||
                    step.step == FileStep::Close)
            << FileStepName(step.step) << " " << step.path;
}

#ifndef _WIN32
// A settings file larger than any we write is read whole: a write keeps every line of it.
TEST(SettingsStore, ALargeFileIsKeptWholeByAWrite) {
    TempDir dir;
    const std::string ini = dir.File("Utaba.ini");
    std::string big = "[PROGRAM]\r\nDATA_PATH=card\r\n[PAD]\r\n";
    const std::string line = "k=" + std::string(1000, 'x') + "\r\n";
    while (big.size() < (17u << 20))
        big += line;
    big += "[MODE]\r\nCOUNT=8\r\n";
    testing::WriteText(ini, big);
    ASSERT_TRUE(WriteProfileString("MODE", "MULTI", "1", ini));
    const std::string after = testing::ReadText(ini);
    EXPECT_EQ(after.size(), big.size() + std::string("MULTI=1\r\n").size());
    EXPECT_EQ(GetProfileInt("MODE", "COUNT", 0, ini), 8);
    EXPECT_EQ(GetProfileString("PROGRAM", "DATA_PATH", "", ini), "card");
}

// Another program that holds the settings file open and locked (another copy of Utaba reading
// it) keeps neither a read nor a write from it: the store replaces the file by a rename.
TEST(SettingsStore, AFileThatAnotherProgramHoldsIsReadAndWritten) {
    TempDir dir;
    const std::string ini = dir.File("Utaba.ini");
    testing::WriteText(ini, "[PROGRAM]\r\nBINARY_DISPATCH=30\r\n");
    CFile other;
    ASSERT_TRUE(other.Open(ini, CFile::Mode::Read));
    EXPECT_EQ(GetProfileString("PROGRAM", "BINARY_DISPATCH", "", ini), "30");
    EXPECT_TRUE(WriteProfileString("PROGRAM", "BINARY_DISPATCH", "31", ini));
    EXPECT_EQ(GetProfileString("PROGRAM", "BINARY_DISPATCH", "", ini), "31");
    other.Close();
}
#endif

TEST(KeptCopies, KeepsTheNewestCopiesOfEachFileApart) {
    TempDir dir;
    const std::string card = dir.File("card/STARTUP.BIN"), other = dir.File("other/STARTUP.BIN");
    const std::string folder = dir.File("app/backups");
    testing::WriteText(card, "card");
    testing::WriteText(other, "other");
    ASSERT_TRUE(KeepCopy(other, folder));
    const int made = static_cast<int>(kMaxKeptCopies) + 5;
    for (int i = 0; i < made; ++i) {
        testing::WriteText(card, "card " + std::to_string(i));
        ASSERT_TRUE(KeepCopy(card, folder));
    }
    const auto copies = KeptCopiesOf(folder, card);
    ASSERT_EQ(copies.size(), kMaxKeptCopies);  // the oldest, the other file's among them, went
    EXPECT_EQ(testing::ReadText(copies.front().path), "card " + std::to_string(made - 1));
    EXPECT_EQ(testing::ReadText(copies.back().path), "card 5");
    EXPECT_EQ(copies.front().fileName, "STARTUP.BIN");
    EXPECT_TRUE(KeptCopiesOf(folder, other).empty());
    EXPECT_EQ(testing::ListFiles(folder).size(), 2 * kMaxKeptCopies);  // each with its note
}

TEST(KeptCopies, KeepTheNewestWithinTheirBytesAndAlwaysTheNewest) {
    TempDir dir;
    const std::string folder = dir.File("app/backups");
    const std::string card = dir.File("card/SONG01.wav");
    std::vector<std::string> kept;
    for (int i = 0; i < 4; ++i) {
        testing::WriteText(card, std::string(100, static_cast<char>('a' + i)));
        kept.push_back(KeepCopy(card, folder).value());
    }
    // 250 bytes hold the newest two of 100 bytes each; a limit below one copy keeps the newest.
    PruneKeptCopies(folder, 10, 250);
    EXPECT_EQ(testing::ListFiles(folder).size(), 4u);  // two copies, two notes
    EXPECT_TRUE(testing::Exists(kept[3]) && testing::Exists(kept[2]));
    PruneKeptCopies(folder, 10, 50);
    EXPECT_EQ(testing::ListFiles(folder).size(), 2u);
    EXPECT_EQ(testing::ReadText(kept[3]), std::string(100, 'd'));
}

// Copies of different files made within one millisecond must still list, and be pruned, in
// the order they were made: their names are the only record of it.
TEST(KeptCopies, CopiesOfDifferentFilesKeepTheOrderTheyWereMadeIn) {
    TempDir dir;
    const std::string folder = dir.File("app/backups");
    const std::vector<std::string> cards = {
        dir.File("card/SONG03.BIN"), dir.File("card/SONG_NO.BIN"), dir.File("card/SONG03.wav")};
    for (const std::string& card : cards)
        testing::WriteText(card, card);
    std::vector<std::string> made;
    for (int round = 0; round < 15; ++round) {  // fewer than kMaxKeptCopies
        for (const std::string& card : cards)
            made.push_back(KeepCopy(card, folder).value());
    }
    std::vector<KeptCopy> copies;
    ASSERT_TRUE(ReadKeptCopies(folder, "", copies));
    std::vector<std::string> listed;
    for (const KeptCopy& copy : copies)
        listed.push_back(copy.path);
    EXPECT_EQ(listed, std::vector<std::string>(made.rbegin(), made.rend()));
    // The one copy kept is the one made last.
    PruneKeptCopies(folder, 1, kMaxKeptCopyBytes);
    std::vector<std::string> left;
    for (const std::string& name : testing::ListFiles(folder)) {
        if (!IsKeptCopyNoteName(name))
            left.push_back(name);
    }
    EXPECT_EQ(left, std::vector<std::string>{FileNameOf(made.back())});
}

TEST(KeptCopies, AFolderThatCannotBeReadIsNotAnEmptyOne) {
    TempDir dir;
    std::vector<KeptCopy> copies;
    EXPECT_TRUE(ReadKeptCopies(dir.File("none"), "", copies));
    EXPECT_TRUE(copies.empty());
    testing::WriteText(dir.File("plain"), "not a folder");
    const FileResult read = ReadKeptCopies(dir.File("plain"), "", copies);
    EXPECT_FALSE(read);
    EXPECT_FALSE(read.reason.empty());
}

// A folder that cannot be opened for its flush is an error of the file named, as a failed
// flush is: the command must not report success for an entry that may not be on the card.
TEST(FolderFlush, AFolderThatCannotBeOpenedIsTheFilesError) {
    TempDir dir;
    const std::string file = dir.File("card/SONG_DATA.BIN");
    testing::WriteText(file, "record");
    struct Case {
        const char* name;
        std::string folder;
        FileErrorKind kind;
    };
    const Case cases[] = {
        {"gone", dir.File("gone"), FileErrorKind::FileNotFound},
        {"not a folder", file, FileErrorKind::BadPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            FlushFolder(c.folder, file);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.kind, c.kind);
            EXPECT_EQ(e.path, file);
        }
    }
    EXPECT_NO_THROW(FlushFolder(dir.File("card"), file));
}

// The folder of kept copies, when it is made, is flushed in its parent before a copy goes in;
// when that flush fails no copy is kept and the folder goes again, so that the next copy
// makes (and flushes) it anew.
TEST(KeptCopies, AFolderThatIsMadeIsFlushedInItsParentFirst) {
    TempDir dir;
    const std::string card = dir.File("card/STARTUP.BIN");
    const std::string folder = dir.File("app/backups");
    testing::WriteText(card, "card");
    {
        FileFault record;
        ScopedFileFaults scope(record);
        ASSERT_TRUE(KeepCopy(card, folder));
        auto first = std::find_if(
            record.Steps().begin(), record.Steps().end(),
            [&](const FileStepRecord& r) { return r.path.find("backups") != std::string::npos; });
        ASSERT_NE(first, record.Steps().end());
        EXPECT_EQ(first->step, FileStep::Flush);
        EXPECT_EQ(first->path, folder);
    }
    std::filesystem::remove_all(folder);
    FileFault fault(FileStep::Flush, FileErrorKind::HardIO, 1, folder);
    ScopedFileFaults scope(fault);
    EXPECT_FALSE(KeepCopy(card, folder));
    EXPECT_TRUE(fault.Fired());
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(testing::ReadText(card), "card");
}

}  // namespace
}  // namespace utaba
