// What the commands leave on the card when a write fails part-way: every file that Utaba writes
// whole is the old one or the whole new one, a splice is flushed before it is reported and put
// back when it fails, and a copy of the card's main program is kept before every splice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dialogs/guard.h"
#include "dialogs/song_data.h"
#include "res/messages.h"
#include "res/templates.h"
#include "songdata/song_settings.h"
#include "support/program_builders.h"
#include "support/program_folder.h"
#include "support/wav_builder.h"
#include "toolkit/file_seam.h"
#include "toolkit/kept_copies.h"
#include "toolkit/settings_store.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;
using testing::ProgramFolder;
using testing::ReadBytes;
using testing::WriteBytes;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kA = testing::kStdProgramAt;
constexpr int32_t kR = testing::kStdR;

class CardSafety : public ::testing::Test {
  protected:
    CardSafety() {
        WriteBytes(app.Beside("VELM2/VELM_SONG.BIN"), song);
        testing::WriteText(app.Beside("Ninshiki.csv"), "header\r\n32,song,a,b,30,c,d\r\n");
        app.Open();
    }
    std::vector<int> Messages() { return app.host->script().MessageIds(); }
    void Click(int id, const std::string& chosen) {
        app.host->script().files.push_back(chosen);
        app.host->Click(id);
    }
    void Splice(std::vector<int> answers = {}) {
        app.Pick(30);
        for (int a : answers)
            app.host->script().answers.push_back(a);
        Click(kIdWrite, mainPath);
    }
    std::vector<KeptCopy> Kept() { return KeptCopiesOf(app.Beside("backups"), mainPath); }

    ProgramFolder app;
    std::string mainPath = app.Card("STARTUP.BIN");
    Bytes song = testing::ProgramBuilder().Jump(5).End().bytes();
};

// Each step of a record's write fails in turn; the old record and count stay whole, and no new
// file is left beside them. Before, the record was cut to 0 bytes at open.
TEST_F(CardSafety, AFailedRecordWriteKeepsTheOldRecordAndCount) {
    const Bytes oldRecord(16, 0x11), oldCount = {0, 7};
    const std::string record = app.Card("SONG05.BIN"), count = app.Card("SONG_NO.BIN");
    app.host->Click(kIdJukebox);
    for (FileStep step : {FileStep::Write, FileStep::Flush, FileStep::Close, FileStep::Rename}) {
        for (const std::string& target : {record, count}) {
            SCOPED_TRACE(FileStepName(step) + (" of " + target));
            WriteBytes(record, oldRecord);
            WriteBytes(count, oldCount);
            app.host->script().ClearRecord();
            // The write's own new file (or, for the rename, the card's own name): the copy
            // kept first in backups/ carries the name too.
            const std::string part = step == FileStep::Rename
                                         ? kPathSeparator + FileNameOf(target)
                                         : kPathSeparator + ("~" + FileNameOf(target) + ".");
            FileFault fault(step, FileErrorKind::DiskFull, 1, part);
            ScopedFileFaults scope(fault);
            Click(kIdWrite, record);
            EXPECT_TRUE(fault.Fired());
            EXPECT_EQ(ReadBytes(record).size(), 16u);
            if (target == record) {
                EXPECT_EQ(ReadBytes(record), oldRecord);
            }
            EXPECT_EQ(ReadBytes(count), oldCount);
            EXPECT_EQ(testing::ListFiles(app.Card("")),
                      (std::vector<std::string>{"SONG05.BIN", "SONG_NO.BIN"}));
            ASSERT_FALSE(Messages().empty());
            EXPECT_EQ(app.host->script().messages.back().text,
                      FileErrorMessage(FileError(FileErrorKind::DiskFull, target)).text);
        }
    }
}

// The record reaches the card before its name does, and the folder after: new file, write,
// flush, rename, folder flush. Only then the success message.
// The new record is flushed, then read back from the card, and only then takes the old one's
// place.
TEST_F(CardSafety, ARecordIsFlushedAndReadBackBeforeItReplacesTheOldOne) {
    FileFault record;
    ScopedFileFaults scope(record);
    Click(kIdWrite, app.Card("SONG_DATA.BIN"));
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgWriteDone}));
    std::vector<std::string> steps;
    for (const FileStepRecord& s : record.Steps()) {
        if (s.path.find("SONG_DATA.BIN") != std::string::npos)
            steps.push_back(FileStepName(s.step));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"open", "write", "flush", "close", "open", "read",
                                               "close", "rename", "flush"}));
}

#ifndef _WIN32
// A planted link at a name of the new file's form is never written through: it is removed as
// a leftover, and the file it points at keeps its bytes.
TEST_F(CardSafety, PlantedLinksBesideTheTargetAreNeverFollowed) {
    const std::string victim = app.Beside("victim.txt");
    testing::WriteText(victim, "keep me");
    const std::string wav = app.Card("song.wav");
    WriteBytes(wav, testing::WavFile(8000, 1, 16000));
    Click(kIdLoad, wav);
    for (const char* name : {"~VELM_SONG.wav.1-1.utaba-tmp", "~SONG_DATA.BIN.1-1.utaba-tmp",
                             "~VELM_SONG.wav.utaba-copy"}) {
        std::filesystem::create_symlink(victim, app.Card(name));
    }
    app.host->script().ClearRecord();
    Click(kIdWrite, app.Card("SONG_DATA.BIN"));
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgCopyAndWriteDone}));
    EXPECT_EQ(testing::ReadText(victim), "keep me");
    EXPECT_EQ(ReadBytes(app.Card("VELM_SONG.wav")), ReadBytes(wav));
}
#endif

// Writing the record over the sound file that was loaded destroys the sound: the copy has
// failed (103), not succeeded.
TEST_F(CardSafety, ARecordWrittenOverTheLoadedSoundReportsTheFailedCopy) {
    const std::string wav = app.Card("VELM_SONG.wav");
    WriteBytes(wav, testing::WavFile(8000, 1, 16000));
    Click(kIdLoad, wav);
    app.host->script().ClearRecord();
    Click(kIdWrite, wav);
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgSoundCopyFailed}));
    EXPECT_EQ(ReadBytes(wav).size(), 16u);
}

// A probed length of 2^32 tenths or more is shown in full; the record keeps its low 16 bits,
// as it does for any length.
TEST_F(CardSafety, AHugeProbedLengthKeepsItsLow16Bits) {
    const std::string wav = app.Card("long.wav");
    // 0xFFFFFFFF bytes at 1 byte a second: 42 949 672 950 tenths.
    WriteBytes(wav, testing::WavHeader(0xFFFFFFFFu, 1));
    Click(kIdLoad, wav);
    EXPECT_EQ(app.host->GetText(kIdSong), "42949672950");
    Click(kIdWrite, app.Card("SONG_DATA.BIN"));
    const Bytes record = ReadBytes(app.Card("SONG_DATA.BIN"));
    EXPECT_EQ(record.at(2) | (record.at(3) << 8), 42949672950ull & 0xFFFF);
}

// A splice keeps a copy of the card's main program first, flushes its writes before it says
// so, and keeps only the newest copies.
TEST_F(CardSafety, ASpliceKeepsACopyAndFlushesBeforeItReports) {
    const Bytes before = testing::StandardMainImage(30).Header(kA, 200).bytes();
    WriteBytes(mainPath, before);
    FileFault record;
    {
        ScopedFileFaults scope(record);
        Splice();
    }
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgProgramWritten}));
    ASSERT_EQ(Kept().size(), 1u);
    EXPECT_EQ(ReadBytes(Kept()[0].path), before);
    EXPECT_EQ(Kept()[0].fileName, "STARTUP.BIN");
    // The last change of the main image is flushed, then read back, before its close.
    std::vector<FileStep> main;
    for (const FileStepRecord& s : record.Steps()) {
        if (s.path == mainPath)
            main.push_back(s.step);
    }
    const auto lastChange = std::find_if(main.rbegin(), main.rend(), [](FileStep s) {
        return s == FileStep::Write || s == FileStep::Truncate;
    });
    ASSERT_NE(lastChange, main.rend());
    const std::vector<FileStep> after(lastChange.base(), main.end());
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after.front(), FileStep::Flush);
    EXPECT_NE(std::find(after.begin(), after.end(), FileStep::Read), after.end());
    EXPECT_EQ(after.back(), FileStep::Close);

    for (size_t i = 0; i < kMaxKeptCopies + 3; ++i)
        Splice();
    EXPECT_EQ(Kept().size(), kMaxKeptCopies);
}

// When a write or flush of a splice fails, the old bytes are written back before the error is
// shown: in place and appended, at every write and flush. Before, a torn in-place write left
// the word pointing at half a program.
TEST_F(CardSafety, AFailedSplicePutsTheOldImageBack) {
    struct Case {
        const char* name;
        Bytes image;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {"in place behind a header", testing::StandardMainImage(30).Header(kA, 200).bytes(), {}},
        {"in place, measured",
         testing::StandardMainImage(30).MeasuredProgram(kA, 50).bytes(),
         {IDYES}},
        {"appended", testing::StandardMainImage(30).Header(kA, 3).bytes(), {IDOK}},
    };
    for (const Case& c : cases) {
        for (FileStep step : {FileStep::Write, FileStep::Flush}) {
            for (int nth = 1; nth <= 2; ++nth) {
                SCOPED_TRACE(std::string(c.name) + ", " + FileStepName(step) + " #" +
                             std::to_string(nth));
                WriteBytes(mainPath, c.image);
                app.host->script().ClearRecord();
                FileFault fault(step, FileErrorKind::HardIO, nth, mainPath);
                {
                    ScopedFileFaults scope(fault);
                    Splice(c.answers);
                }
                if (!fault.Fired()) {
                    EXPECT_EQ(Messages().back(), kMsgProgramWritten);
                    continue;
                }
                EXPECT_EQ(ReadBytes(mainPath), c.image);
                EXPECT_EQ(app.host->script().messages.back().text,
                          FileErrorMessage(FileError(FileErrorKind::HardIO, mainPath)).text);
                ASSERT_FALSE(Kept().empty());
                EXPECT_EQ(ReadBytes(Kept()[0].path), c.image);
            }
        }
    }
}

// A copy that cannot be kept (the folder for the copies cannot be made) does not stop the
// splice.
TEST_F(CardSafety, ASpliceGoesOnWithoutItsCopy) {
    WriteBytes(mainPath, testing::StandardMainImage(30).Header(kA, 200).bytes());
    testing::WriteText(app.Beside("backups"), "a file where the folder would be");
    Splice();
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgProgramWritten}));
    EXPECT_EQ(testing::GetLe32(ReadBytes(mainPath), kR), kA);
}

#ifndef _WIN32
// A folder byte that is not UTF-8 does not hide the file name: STARTUP.BIN in such a folder is
// spliced, not overwritten by a record.
TEST_F(CardSafety, AMainProgramInAFolderWithAnInvalidByteIsSpliced) {
    mainPath = app.Card("caf\xE9/STARTUP.BIN");
    const Bytes before = testing::StandardMainImage(30).Header(kA, 200).bytes();
    WriteBytes(mainPath, before);
    Splice();
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgProgramWritten}));
    EXPECT_EQ(ReadBytes(mainPath).size(), before.size());
}

// The old bytes that a failed write would put back come from what the locator has read: a
// splice reads each byte of the main image once (the kept copy apart, blocked here).
TEST_F(CardSafety, ASpliceReadsTheMainImageOnce) {
    testing::WriteText(app.Beside("backups"), "no copies");
    struct Case {
        const char* name;
        Bytes image;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {"behind a header", testing::StandardMainImage(30).Header(kA, 200).bytes(), {}},
        {"measured", testing::StandardMainImage(30).MeasuredProgram(kA, 50).bytes(), {IDYES}},
        {"appended", testing::StandardMainImage(30).Header(kA, 3).bytes(), {IDOK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(mainPath, c.image);
        app.host->script().ClearRecord();
        FileFault record;
        {
            ScopedFileFaults scope(record);
            Splice(c.answers);
        }
        EXPECT_EQ(Messages().back(), kMsgProgramWritten);
        // Up to the first write; what is read after the writes is their read-back.
        size_t read = 0;
        for (const FileStepRecord& step : record.Steps()) {
            if (step.path == mainPath && step.step == FileStep::Write)
                break;
            if (step.path == mainPath && step.step == FileStep::Read)
                read += step.bytes;
        }
        EXPECT_EQ(read, c.image.size());  // the whole image lies in the dispatch window
    }
}

// A chosen path with a line break is not written into the settings file, where it would end
// the line and add keys of its own; every other key stays.
TEST_F(CardSafety, APathWithALineBreakNeverReachesTheSettingsFile) {
    app.WriteSettings("[MODE]\r\nMULTI=0\r\nCOUNT=4\r\n");
    const std::string before = testing::ReadText(app.iniPath());
    app.Restart();
    const std::string folder = app.Card("x\n[MODE]\nMULTI=1");
    std::filesystem::create_directories(folder);
    Click(kIdWrite, folder + "/SONG_DATA.BIN");
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgWriteDone}));
    EXPECT_EQ(testing::ReadText(app.iniPath()), before);
    EXPECT_EQ(GetProfileInt("MODE", "MULTI", 9, app.iniPath()), 0);
}
#endif

}  // namespace
}  // namespace utaba
