/*
 * Drives the main dialog's Load, Write and Jukebox commands through a scripted host and checks
 * what they leave behind: messages, files on the card, settings and dialog state. A test queues
 * the answers first (a chosen file, a picked number, a button) and then clicks, because the
 * command asks for them while the click runs. CommandsTest covers sound files and song records;
 * WriteProgramTest builds on it for a Write to STARTUP.BIN, which splices a song program into the
 * main program instead. Messages add up over the clicks of a test until ClearRecord, so loops over
 * cases clear them first. Failures of single file steps come from a FileFault held in force by a
 * ScopedFileFaults.
 */
#include "dialogs/main_dialog_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/song_data.h"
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
using testing::Exists;
using testing::ProgramFolder;
using testing::ReadBytes;
using testing::WavFile;
using testing::WriteBytes;
using Bytes = std::vector<uint8_t>;

// GoogleTest builds a new fixture for each test, so nothing carries over between tests. Cases
// looped over inside one test do share the dialog, its mode, the settings and the card, and have
// to restore what they depend on.
class CommandsTest : public ::testing::Test {
  protected:
    // The dialog is open before a test body or a derived constructor runs. Files laid down later
    // are therefore seen only by what the commands read when they are clicked.
    CommandsTest() { app.Open(); }

    // A key that was never stored comes back as "(none)", which lets a test tell "not stored" from
    // a stored path.
    std::string Setting(const char* key) {
        return GetProfileString("PROGRAM", key, "(none)", app.iniPath());
    }
    std::vector<int> Messages() { return app.host->script().MessageIds(); }
    void Load(const std::string& path) {
        app.host->script().files.push_back(path);
        app.host->Click(kIdLoad);
    }
    // The same button writes a record or splices a program; the name of the chosen file decides
    // which.
    void Write(const std::string& path) {
        app.host->script().files.push_back(path);
        app.host->Click(kIdWrite);
    }
    void Jukebox() { app.host->Click(kIdJukebox); }
    // Uses 16000 bytes of sound for each second. The dialog and the record count in tenths of a
    // second, so one second shows as 10 and three seconds as 30.
    std::string Wav(const std::string& name, uint32_t seconds = 1) {
        std::string path = app.Card(name);
        WriteBytes(path, WavFile(8000, 1, 16000 * seconds));
        return path;
    }

    ProgramFolder app;
};

TEST_F(CommandsTest, LoadTellsSoundFilesByTheirExtension) {
    struct Case {
        const char* name;
        bool sound;
    };
    // Only the last extension of the file name counts, in upper or lower case: "e.wav.bin" ends in
    // .bin, and "dir.wav/plain" has its dot in the folder name and so no extension at all. All
    // cases get the same bytes, so nothing but the name can decide.
    const Case cases[] = {
        {"a.wav", true},
        {"b.WAV", true},
        {"c.Wav", true},
        {"d.wave", false},
        {"e.wav.bin", false},
        {"dir.wav/plain", false},
        {"nodot/STARTUP.BIN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = app.Card(c.name);
        WriteBytes(path, WavFile(8000, 1, 16000));  // 44 bytes of header and 2 s: also a record
        app.host->script().ClearRecord();
        Load(path);
        EXPECT_TRUE(app.host->script().messages.empty());
        if (c.sound) {
            EXPECT_EQ(app.state().soundPath, path);
            EXPECT_EQ(Setting("SOUND_PATH"), path);
            EXPECT_EQ(app.host->GetText(kIdSong), "10");
        } else {
            EXPECT_EQ(app.state().dataPath, path);
            EXPECT_EQ(Setting("DATA_PATH"), path);
        }
    }
}

TEST_F(CommandsTest, LoadOffersTheFiltersOfTheModeAndStartsFromTheLastSound) {
    Load(Wav("first.wav"));
    auto request = app.host->script().fileRequests.back();
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.defaultExt, "WAV");
    EXPECT_EQ(request.initialPath, "");
    EXPECT_EQ(request.filter, "音声ファイル(.wav)|*.WAV|歌唱データファイル|SONG_DATA.BIN|");
    // The jukebox mode widens the record filter from the one name SONG_DATA.BIN to *.BIN, since
    // its records have names of their own.
    Jukebox();
    app.host->script().files.push_back(std::nullopt);  // cancel: nothing happens
    app.host->Click(kIdLoad);
    request = app.host->script().fileRequests.back();
    EXPECT_EQ(request.initialPath, app.Card("first.wav"));
    EXPECT_EQ(request.filter, "音声ファイル(.wav)|*.WAV|歌唱データファイル|*.BIN|");
    EXPECT_TRUE(app.host->script().messages.empty());
}

TEST_F(CommandsTest, LoadFailuresKeepTheChosenPathButNotTheSetting) {
    const std::string bad = app.Card("bad.wav");
    // In a WAV header the bytes per second take offsets 28 to 31, so 31 bytes end one byte before
    // that field is complete.
    WriteBytes(bad, Bytes(31, 1));
    Load(bad);
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgSoundReadFailed}));
    EXPECT_EQ(app.host->script().messages[0].icon, Icon::Error);
    // The chosen path goes into the dialog's state even though the read fails, while the setting
    // is stored only after a successful load. A later start is thus not pointed at a file that
    // could not be read.
    EXPECT_EQ(app.state().soundPath, bad);
    EXPECT_EQ(Setting("SOUND_PATH"), "(none)");

    const std::string shortRecord = app.Card("SONG_DATA.BIN");
    // One byte less than the 16 of a record, the smallest size that loads.
    WriteBytes(shortRecord, Bytes(15, 1));
    Load(shortRecord);
    // The first message is still listed because nothing cleared the record between the two loads.
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgSoundReadFailed, kMsgReadFailed}));
    EXPECT_EQ(app.state().dataPath, shortRecord);
    EXPECT_EQ(Setting("DATA_PATH"), "(none)");
    EXPECT_EQ(Setting("SOUND_PATH"), "(none)");
}

// An MP3 named .wav has bytes where a WAV keeps its bytes per second, but no RIFF/WAVE tags:
// it is refused as a sound, and the lengths stay as they were.
TEST_F(CommandsTest, LoadRefusesASoundWithoutTheRiffWaveTags) {
    Bytes mp3 = testing::WavHeader(16036, 176400, 64);
    // Only the first four bytes, the place of the RIFF tag, are overwritten; the rest of the
    // header stays as it was built.
    std::copy_n("ID3\x04", 4, mp3.begin());
    const std::string bad = app.Card("x.wav");
    WriteBytes(bad, mp3);
    // A known length goes in first, so that a refused load which cleared or recomputed the field
    // would show.
    app.dlg->SetDlgItemInt(kIdSong, 30);
    Load(bad);
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgSoundReadFailed}));
    EXPECT_EQ(app.dlg->GetDlgItemInt(kIdSong), 30);
    EXPECT_EQ(Setting("SOUND_PATH"), "(none)");
}

// A file of 16 bytes or more that is not a record loads as one and is then offered as the name
// to write: the Write replaces it, as it always did, but its old bytes are kept in backups/
// beside the program first (and so is the older sound copy), with the same messages.
TEST_F(CommandsTest, AWrongFileTakenForTheRecordIsKeptBeforeItIsReplaced) {
    const std::string mp3 = app.Card("song.mp3");
    const Bytes music(2000, 0x49);
    // 2000 bytes pass the 16-byte minimum, so the load below succeeds and makes the MP3 the
    // dialog's data path, which the Write then uses.
    WriteBytes(mp3, music);
    const Bytes oldCopy(5, 9);
    WriteBytes(app.Card("VELM_SONG.wav"), oldCopy);
    Load(mp3);
    Load(Wav("music/song.wav"));
    Write(app.state().dataPath);
    EXPECT_EQ(app.host->script().fileRequests.back().initialPath, mp3);
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgCopyAndWriteDone}));
    EXPECT_EQ(ReadBytes(mp3).size(), 16u);
    const std::string folder = app.Beside("backups");
    // Copies are looked up by the path of the file they were taken from. The size is asserted
    // before the first entry is used, and it is one because a single Write replaced the file once.
    ASSERT_EQ(KeptCopiesOf(folder, mp3).size(), 1u);
    EXPECT_EQ(ReadBytes(KeptCopiesOf(folder, mp3)[0].path), music);
    ASSERT_EQ(KeptCopiesOf(folder, app.Card("VELM_SONG.wav")).size(), 1u);
    EXPECT_EQ(ReadBytes(KeptCopiesOf(folder, app.Card("VELM_SONG.wav"))[0].path), oldCopy);
}

TEST_F(CommandsTest, WriteRecordAndSoundCopyInSingleSongMode) {
    // The source lies in a subfolder, so the copy VELM_SONG.wav beside the record is clearly a
    // different file.
    const std::string wav = Wav("music/song.wav", 3);
    Load(wav);
    app.host->Choose(kIdEyeColour, 2);
    const std::string record = app.Card("SONG_DATA.BIN");
    WriteBytes(app.Card("VELM_SONG.wav"), Bytes(5, 9));  // an older copy is replaced
    Write(record);
    auto request = app.host->script().fileRequests.back();
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.defaultExt, "BIN");
    EXPECT_EQ(request.filter, "ベルム歌唱データ|SONG_DATA.BIN|ベルムプログラム|STARTUP.BIN|");
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgCopyAndWriteDone}));
    // The three-second sound gives a length of 30 tenths, and 30 stands at offsets 2 and 6 of the
    // 16-byte record.
    EXPECT_EQ(ReadBytes(record), (Bytes{0, 0, 30, 0, 0, 0, 30, 0, 255, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadBytes(app.Card("VELM_SONG.wav")), ReadBytes(wav));
    EXPECT_EQ(Setting("DATA_PATH"), record);
    EXPECT_FALSE(Exists(app.Card("SONG_NO.BIN")));
    // The whole card folder is listed, so a new file left over from a replacement would show up as
    // an extra name.
    std::vector<std::string> names;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(app.at.root) / "card"))
        names.push_back(e.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SONG_DATA.BIN", "VELM_SONG.wav", "music"}));

    // The next Write starts from the record written.
    app.host->script().files.push_back(std::nullopt);
    app.host->Click(kIdWrite);
    EXPECT_EQ(app.host->script().fileRequests.back().initialPath, record);
}

TEST_F(CommandsTest, WriteWithoutASoundFileShowsTheRecordMessage) {
    // No sound was loaded, so there is nothing to copy and the plain message appears instead of
    // the one for copy and write.
    Write(app.Card("SONG_DATA.BIN"));
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgWriteDone}));
    EXPECT_FALSE(Exists(app.Card("VELM_SONG.wav")));
}

TEST_F(CommandsTest, WriteInJukeboxModeNamesTheCopyAfterTheRecord) {
    const std::string wav = Wav("song.wav");
    Load(wav);
    Jukebox();
    app.host->Type(kIdSongCount, "5");
    Write(app.Card("SONG05.BIN"));
    EXPECT_EQ(app.host->script().fileRequests.back().filter,
              "ベルム歌唱データ|*.BIN|ベルムプログラム|STARTUP.BIN|");
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgCopyAndWriteDone}));
    // The count file holds two bytes, with the typed 5 in the second.
    EXPECT_EQ(ReadBytes(app.Card("SONG_NO.BIN")), (Bytes{0, 5}));
    // The copy takes the record's name with its extension changed: SONG05.BIN gives SONG05.wav,
    // where the single-song mode uses the fixed name VELM_SONG.wav.
    EXPECT_EQ(ReadBytes(app.Card("SONG05.wav")), ReadBytes(wav));
    EXPECT_FALSE(Exists(app.Card("VELM_SONG.wav")));
}

TEST_F(CommandsTest, JukeboxCopyStaysBesideItsRecord) {
    // A "." in a folder name, or a record without extension, keeps the copy beside the record.
    Load(Wav("song.wav"));
    Jukebox();
    // The only dot of this path is in the folder name. Cutting the path at its last dot would turn
    // "my.card/SONG07" into "my.wav", one folder too high; the last check looks for exactly that
    // file.
    Write(app.Card("my.card/SONG07"));
    EXPECT_TRUE(Exists(app.Card("my.card/SONG07.wav")));
    EXPECT_TRUE(Exists(app.Card("my.card/SONG_NO.BIN")));
    EXPECT_FALSE(Exists(app.Card("my.wav")));
}

TEST_F(CommandsTest, JukeboxCountOutsideTheRangeIsReportedAndTheCommandGoesOn) {
    Load(Wav("song.wav"));
    Jukebox();
    // Covers zero, no text, a negative number, text that is no number, a value too large for a
    // signed 32-bit integer, and 60, which is above the accepted range.
    for (const char* count : {"0", "", "-3", "abc", "3000000000", "60"}) {
        SCOPED_TRACE(count);
        app.host->script().ClearRecord();
        app.host->Type(kIdSongCount, count);
        // Each count gets its own record name, "cempty.BIN" for the empty text, so the check that
        // the record exists cannot be met by the file of an earlier case.
        const std::string record =
            app.Card(std::string("c") + (count[0] ? count : "empty") + ".BIN");
        Write(record);
        // The order matters: first the range, then the count file that was not written, then the
        // normal end. A bad count costs only SONG_NO.BIN; the record and its sound copy are still
        // written.
        EXPECT_EQ(Messages(), (std::vector<int>{kMsgJukeboxCountRange, kMsgJukeboxWriteFailed,
                                                kMsgCopyAndWriteDone}));
        EXPECT_EQ(app.host->script().messages[0].icon, Icon::Error);
        EXPECT_EQ(app.host->script().messages[1].icon, Icon::Error);
        EXPECT_FALSE(Exists(app.Card("SONG_NO.BIN")));
        EXPECT_TRUE(Exists(record));
        EXPECT_EQ(Setting("DATA_PATH"), record);
    }
}

TEST_F(CommandsTest, CountFileThatCannotBeWrittenIsReported) {
    Jukebox();
    // Fails the first open of a path that contains SONG_NO.BIN. The fault is declared before its
    // scope, so it is destroyed after the scope has ended.
    FileFault fault(FileStep::Open, FileErrorKind::AccessDenied, 1, "SONG_NO.BIN");
    ScopedFileFaults scope(fault);
    Write(app.Card("SONG01.BIN"));
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgJukeboxWriteFailed, kMsgWriteDone}));
}

TEST_F(CommandsTest, WriteProtectedRecordGivesOnlyTheFailureMessage) {
    Load(Wav("song.wav"));
    // A first Write that succeeds stores a DATA_PATH, which the failed second one must leave alone
    // although the dialog's state already holds the new path.
    Write(app.Card("SONG_DATA.BIN"));
    app.host->script().ClearRecord();
    FileFault fault(FileStep::Open, FileErrorKind::AccessDenied, 1, "OTHER.BIN");
    ScopedFileFaults scope(fault);
    Write(app.Card("OTHER.BIN"));
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgWriteFailed}));
    EXPECT_EQ(app.state().dataPath, app.Card("OTHER.BIN"));
    EXPECT_EQ(Setting("DATA_PATH"), app.Card("SONG_DATA.BIN"));
}

TEST_F(CommandsTest, SoundFileThatCannotBeCopiedIsReported) {
    Load(Wav("song.wav"));
    // Removed only after the load, so the dialog still holds the path and the copy fails on
    // opening its source.
    std::filesystem::remove(app.Card("song.wav"));
    Write(app.Card("SONG_DATA.BIN"));
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgSoundCopyFailed}));
    EXPECT_EQ(app.host->script().messages[0].icon, Icon::Error);
    // DATA_PATH is stored here even though the sound copy failed.
    EXPECT_EQ(Setting("DATA_PATH"), app.Card("SONG_DATA.BIN"));
}

TEST_F(CommandsTest, CopyingTheCardsOwnSoundFileOntoItselfKeepsIt) {
    // Source and target are the same file. Opening the target for writing before the source had
    // been read would empty the sound that is to be copied.
    const std::string own = Wav("VELM_SONG.wav", 2);
    const Bytes before = ReadBytes(own);
    Load(own);
    Write(app.Card("SONG_DATA.BIN"));
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgCopyAndWriteDone}));
    EXPECT_EQ(ReadBytes(own), before);
}

TEST_F(CommandsTest, AFailedCopyNeverLeavesAHalfWrittenSoundFile) {
    Load(Wav("song.wav", 2));
    const std::string copy = app.Card("VELM_SONG.wav");
    // 1000 equal bytes differ from the two-second sound in both length and content, so a partly
    // replaced copy cannot pass for the old one.
    const Bytes old(1000, 0x42);
    // Every step of the copy: the source and the new file beside the copy.
    const FileFault faults[] = {
        {FileStep::Open, FileErrorKind::FileNotFound, 1, "song.wav"},
        {FileStep::Open, FileErrorKind::AccessDenied, 1, "~VELM_SONG.wav."},
        {FileStep::Read, FileErrorKind::HardIO, 1, "song.wav"},
        {FileStep::Write, FileErrorKind::DiskFull, 1, "~VELM_SONG.wav."},
        {FileStep::Flush, FileErrorKind::HardIO, 1, "~VELM_SONG.wav."},
        {FileStep::Close, FileErrorKind::DiskFull, 1, "~VELM_SONG.wav."},
        // The card's own name: the copy kept of the old one in backups/ is renamed too.
        {FileStep::Rename, FileErrorKind::AccessDenied, 1,
         std::string(1, kPathSeparator) + "VELM_SONG.wav"},
    };
    // Taken by value, so each case runs on its own copy of the fault; the array is const and the
    // fault has to note that it fired.
    for (FileFault fault : faults) {
        WriteBytes(copy, old);
        app.host->script().ClearRecord();
        ScopedFileFaults scope(fault);
        Write(app.Card("SONG_DATA.BIN"));
        // Without this check a case whose step was never reached would not be noticed as such.
        EXPECT_TRUE(fault.Fired());
        EXPECT_EQ(Messages(), (std::vector<int>{kMsgSoundCopyFailed}));
        EXPECT_EQ(ReadBytes(copy), old);
        // The record is written only once its sound copy is whole on the card.
        EXPECT_EQ(testing::ListFiles(app.Card("")),
                  (std::vector<std::string>{"VELM_SONG.wav", "song.wav"}));
    }
}

}  // namespace
}  // namespace utaba

namespace utaba {
namespace {

using testing::MainImageBuilder;
using testing::ProgramBuilder;

// Write to STARTUP.BIN: the song program of the mode is spliced into the card's main program.
class WriteProgramTest : public CommandsTest {
  protected:
    // The base class has already opened the dialog, and the member initialisers below have run, so
    // the paths and song programs are ready to be written. The image answers to number 30, and its
    // room of 200 bytes takes either song program without a question.
    WriteProgramTest() {
        // An old program with a header and room 200 at the standard place.
        main = testing::StandardMainImage(30).Header(testing::kStdProgramAt, 200).bytes();
        WriteBytes(mainPath, main);
        WriteBytes(app.Beside("VELM2/VELM_SONG.BIN"), single);
        WriteBytes(app.Beside("VELM2/VELM_MULTI.BIN"), multi);
        testing::WriteText(app.Beside("Ninshiki.csv"), "header\r\n32,song,a,b,30,c,d\r\n");
    }
    void AnswerPicker(int32_t number) { app.Pick(number); }
    // The bytes of the program written behind the header at the standard place.
    Bytes Written(size_t n) {
        Bytes now = ReadBytes(mainPath);
        const size_t at = testing::kStdProgramAt + 9;
        return Bytes(now.begin() + at, now.begin() + at + n);
    }

    std::string mainPath = app.Card("STARTUP.BIN");
    Bytes main;
    // A jump is 0x81 and a four-byte target, low byte first, counted from the start of the
    // program. It takes offsets 0 to 4, so target 5 is the end byte right behind it.
    Bytes single = ProgramBuilder().Jump(5).End().bytes();             // 81 05 00 00 00 83
    // Two end bytes come before the jump, which takes offsets 2 to 6, so its target 7 is again the
    // byte behind it. The different start tells the two programs apart after a splice.
    Bytes multi = ProgramBuilder().End().End().Jump(7).End().bytes();  // 83 83 81 07 .. 83
};

TEST_F(WriteProgramTest, SplicesTheSongProgramOfTheModeAndSaysSo) {
    struct Case {
        const char* name;
        bool jukebox;
    };
    // The jukebox case comes last because its click stays in force for the rest of the test. The
    // lower-case name shows that STARTUP.BIN is recognised in either case.
    for (const Case& c : {Case{"startup.bin", false}, Case{"STARTUP.BIN", true}}) {
        SCOPED_TRACE(c.name);
        const std::string path =
            app.Card(std::string("m") + (c.jukebox ? "1" : "0") + "/" + c.name);
        WriteBytes(path, main);
        if (c.jukebox)
            Jukebox();
        app.host->script().ClearRecord();
        AnswerPicker(30);
        Write(path);
        EXPECT_EQ(app.host->script().dialogsRun, (std::vector<int>{kPickerDialog}));
        EXPECT_EQ(Messages(), (std::vector<int>{kMsgProgramWritten}));
        // The program stands behind a header of nine bytes, and its jump targets are moved by that
        // address: target 5 becomes base + 5, and 7 becomes base + 7.
        const int32_t base = testing::kStdProgramAt + 9;
        const Bytes expected = c.jukebox ? ProgramBuilder().End().End().Jump(base + 7).End().bytes()
                                         : ProgramBuilder().Jump(base + 5).End().bytes();
        Bytes now = ReadBytes(path);
        EXPECT_EQ(
            Bytes(now.begin() + base, now.begin() + base + static_cast<long>(expected.size())),
            expected);
        // The 6 or 8 bytes fit the room of 200, so they are written in place and the image does
        // not grow.
        EXPECT_EQ(now.size(), main.size());
        EXPECT_EQ(GetProfileString("PROGRAM", "BINARY_DISPATCH", "", app.iniPath()), "30");
        // A spliced main program is not a record, so it does not become the stored data path.
        EXPECT_EQ(Setting("DATA_PATH"), "(none)");
    }
}

TEST_F(WriteProgramTest, OnlyAFileNamedStartupBinIsSpliced) {
    // The whole file name has to match: a longer name that starts with STARTUP.BIN, or a folder of
    // that name, gets an ordinary 16-byte record.
    for (const char* name : {"STARTUP.BIN.BIN", "other/STARTUP.BIN/SONG_DATA.BIN"}) {
        SCOPED_TRACE(name);
        app.host->script().ClearRecord();
        Write(app.Card(name));
        EXPECT_EQ(Messages(), (std::vector<int>{kMsgWriteDone}));
        EXPECT_TRUE(app.host->script().dialogsRun.empty());
        EXPECT_EQ(ReadBytes(app.Card(name)).size(), 16u);
    }
    EXPECT_EQ(ReadBytes(mainPath), main);
}

TEST_F(WriteProgramTest, MissingSongProgramShowsTheReadFailureAndOpensNothing) {
    std::filesystem::remove(app.Beside("VELM2/VELM_SONG.BIN"));
    FileFault record;  // fails nothing, records every step
    ScopedFileFaults scope(record);
    Write(mainPath);
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgBinaryReadFailed}));
    EXPECT_EQ(app.host->script().messages[0].icon, Icon::Error);
    EXPECT_TRUE(app.host->script().dialogsRun.empty());
    // The song program is loaded before the main image is touched, so when that load fails no file
    // step at all reaches STARTUP.BIN.
    for (const auto& step : record.Steps())
        EXPECT_EQ(step.path.find("STARTUP.BIN"), std::string::npos);
    EXPECT_EQ(ReadBytes(mainPath), main);
}

TEST_F(WriteProgramTest, PickerStartsAtTheRememberedNumberAndTheNumberFoundIsStored) {
    // The empty case has to come first: it relies on no number being stored, and each pass ends by
    // storing 30. The picker then starts at 23.
    for (const char* remembered : {"", "471"}) {
        SCOPED_TRACE(remembered);
        if (*remembered)
            WriteProfileString("PROGRAM", "BINARY_DISPATCH", remembered, app.iniPath());
        // The pass before has spliced the image, so the original is put back.
        WriteBytes(mainPath, main);
        std::string shown;
        // The callback reads the field before 30 is picked, which is why it sees the starting
        // number.
        app.host->script().Pick(30, [&](testing::ScriptedHost& picker) {
            shown = picker.GetText(kIdRecognitionNumber);
        });
        // Clears what was recorded but not the queued pick, which the Write below still uses.
        app.host->script().ClearRecord();
        Write(mainPath);
        EXPECT_EQ(shown, *remembered ? remembered : "23");
        EXPECT_EQ(Messages(), (std::vector<int>{kMsgProgramWritten}));
        EXPECT_EQ(GetProfileString("PROGRAM", "BINARY_DISPATCH", "", app.iniPath()), "30");
    }
}

// Cancelling the picker, a number without dispatch code and a main image that cannot be read
// leave the card and the remembered number; the main image is opened once and closed on every
// path, and never written.
TEST_F(WriteProgramTest, NothingToReplaceLeavesTheCardAndTheNumber) {
    WriteProfileString("PROGRAM", "BINARY_DISPATCH", "55", app.iniPath());
    struct Case {
        const char* name;
        std::function<void()> answer;
        std::string path;
        std::vector<int> messages;
        int closes;  // the main image is tried once; when it opens, it is closed again
    };
    // The image is built for number 30, so 31 finds no dispatch code. The last case queues no
    // answer for the picker, because the main image is read before the picker opens and that read
    // already fails.
    const Case cases[] = {
        {"cancelled",
         [&] {
             app.host->script().dialogs.push_back(
                 [](testing::ScriptedHost& h, CDialog&) { h.Click(kIdCancel); });
         },
         mainPath,
         {},
         1},
        {"not found", [&] { AnswerPicker(31); }, mainPath, {kMsgDispatchNotFound}, 1},
        {"no main image", [] {}, app.Card("none/STARTUP.BIN"), {kMsgBinaryReadFailed}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.host->script().ClearRecord();
        c.answer();
        FileFault record;
        ScopedFileFaults scope(record);
        Write(c.path);
        EXPECT_EQ(Messages(), c.messages);
        for (const MessageRequest& m : app.host->script().messages)
            EXPECT_EQ(m.icon, Icon::Error);
        int opens = 0, closes = 0;
        for (const FileStepRecord& step : record.Steps()) {
            // Steps on other files, such as the settings or the song program, are not counted.
            if (step.path != c.path)
                continue;
            opens += step.step == FileStep::Open;
            closes += step.step == FileStep::Close;
            EXPECT_NE(step.step, FileStep::Write);
        }
        // The step is recorded even when the open fails, so the missing image also counts one
        // open, but no close.
        EXPECT_EQ(opens, 1);
        EXPECT_EQ(closes, c.closes);
        EXPECT_EQ(ReadBytes(mainPath), main);
        EXPECT_EQ(GetProfileString("PROGRAM", "BINARY_DISPATCH", "", app.iniPath()), "55");
    }
}

TEST_F(WriteProgramTest, QuestionsShowTheirTextsAndCancelChangesNothing) {
    struct Case {
        const char* name;
        Bytes image;
        int message;
        std::string text;
        Buttons buttons;
    };
    // The song program has 6 bytes. A header that gives room 3, or an address past the end of the
    // image, which is reported as room -9, leaves only appending or cancelling. Where the room was
    // measured instead of read from a header, the user is asked even though 6 bytes fit in 50,
    // with separate buttons for overwriting and appending.
    const Case cases[] = {
        {"room 3 for 6 bytes",
         testing::StandardMainImage(30).Header(testing::kStdProgramAt, 3).bytes(), kMsgDoesNotFit,
         FormatText(LoadText(kMsgDoesNotFit), "6", "3"), Buttons::OkCancel},
        {"address past the end", testing::StandardMainImage(30, 0x7FFFFF00).bytes(), kMsgDoesNotFit,
         FormatText(LoadText(kMsgDoesNotFit), "6", "-9"), Buttons::OkCancel},
        {"measured room",
         testing::StandardMainImage(30).MeasuredProgram(testing::kStdProgramAt, 50).bytes(),
         kMsgOverwriteOrAppend, LoadText(kMsgOverwriteOrAppend), Buttons::YesNoCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(mainPath, c.image);
        app.host->script().ClearRecord();
        AnswerPicker(30);
        // Both sets of buttons contain Cancel, so one answer serves all three cases.
        app.host->script().answers.push_back(IDCANCEL);
        Write(mainPath);
        // Asserted, not just expected, because the checks below read the first message.
        ASSERT_EQ(Messages(), (std::vector<int>{c.message}));
        EXPECT_EQ(app.host->script().messages[0].text, c.text);
        EXPECT_EQ(app.host->script().messages[0].buttons, c.buttons);
        EXPECT_EQ(app.host->script().messages[0].icon, Icon::Information);
        EXPECT_EQ(ReadBytes(mainPath), c.image);
    }
}

TEST_F(WriteProgramTest, ReadOnlyMainImageGives110AfterTheNumberWasStored) {
    // The first open of the main image is the locator's read; the second, for writing, fails.
    FileFault second(FileStep::Open, FileErrorKind::AccessDenied, 2, "STARTUP.BIN");
    ScopedFileFaults scope(second);
    AnswerPicker(30);
    Write(mainPath);
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgProgramOpenFailed}));
    // The number is stored between the two opens, once the dispatch code has been found, so it
    // stays even though the write never starts.
    EXPECT_EQ(GetProfileString("PROGRAM", "BINARY_DISPATCH", "", app.iniPath()), "30");
    EXPECT_EQ(ReadBytes(mainPath), main);
}

}  // namespace
}  // namespace utaba
