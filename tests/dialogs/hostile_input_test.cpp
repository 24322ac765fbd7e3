// Hostile but plausible input: truncated and oversized files of every kind, huge and empty
// images, a word file of one enormous line, a settings file of many sections, a path of 4000
// bytes. Each ends in the ordinary outcome or a clear message, without a crash or a hang.
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "dialogs/ninshiki_dlg.h"
#include "dialogs/song_data.h"
#include "program/splice.h"
#include "songdata/song_settings.h"
#include "support/program_builders.h"
#include "support/program_folder.h"
#include "support/wav_builder.h"
#include "toolkit/file_seam.h"
#include "toolkit/settings_store.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::ProgramFolder;
using testing::ReadBytes;
using testing::WriteBytes;

class HostileInput : public ::testing::Test {
  protected:
    HostileInput() {
        WriteBytes(app.Beside("VELM2/VELM_SONG.BIN"),
                   testing::ProgramBuilder().Jump(5).End().bytes());
        testing::WriteText(app.Beside("Ninshiki.csv"), "h\r\n");
    }
    std::vector<int> Messages() { return app.host->script().MessageIds(); }
    void Choose(const std::string& path) { app.host->script().files.push_back(path); }
    void AnswerPicker() { app.Pick(30); }

    ProgramFolder app;
};

TEST_F(HostileInput, RecordAndSoundFilesOfEverySize) {
    app.Open();
    struct Case {
        const char* name;
        Bytes bytes;
        int message;  // 0: loaded
    };
    Bytes big(1 << 20, 0x7F);
    // A megabyte of the same byte behind the RIFF/WAVE tags: its header gives a length.
    Bytes bigSound = big;
    std::copy_n("RIFF", 4, bigSound.begin());
    std::copy_n("WAVE", 4, bigSound.begin() + 8);
    const Case cases[] = {
        {"empty.BIN", {}, kMsgReadFailed},
        {"short.BIN", Bytes(15, 1), kMsgReadFailed},
        {"exact.BIN", Bytes(16, 1), 0},
        {"long.BIN", Bytes(17, 1), 0},
        {"huge.BIN", big, 0},
        {"empty.wav", {}, kMsgSoundReadFailed},
        {"short.wav", testing::WavHeader(100, 10, 31), kMsgSoundReadFailed},
        {"silent.wav", testing::WavHeader(100, 0), kMsgSoundReadFailed},
        {"untagged.wav", big, kMsgSoundReadFailed},
        {"huge.wav", bigSound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.host->script().ClearRecord();
        WriteBytes(app.Card(c.name), c.bytes);
        Choose(app.Card(c.name));
        app.host->Click(kIdLoad);
        EXPECT_EQ(Messages(), c.message ? std::vector<int>{c.message} : std::vector<int>{});
    }
    EXPECT_EQ(app.host->GetText(kIdSong), std::to_string(0x7F7F7F7Full * 10 / 0x7F7F7F7F));
}

TEST_F(HostileInput, WordFileOfOneMegabyteLine) {
    std::string line = "header";
    while (line.size() < (1u << 20))
        line += ",32,word,a,b,5,c,d";
    testing::WriteText(app.Beside("Ninshiki.csv"), line);
    app.Open();
    app.state().wordList.words.reset();
    CNinshikiDlg picker(&app.state().wordList, 5);
    testing::ScriptedHost host(kPickerDialog);
    host.Open(picker);
    EXPECT_LE(app.state().wordList.wordCount, kWordCapacity);
    EXPECT_TRUE(host.script().messages.empty());
}

TEST_F(HostileInput, SettingsFileWithTenThousandSections) {
    std::string ini;
    for (int i = 0; i < 10000; ++i)
        ini += "[S" + std::to_string(i) + "]\r\nk=v\r\n";
    ini += "[MODE]\r\nMULTI=1\r\nCOUNT=7\r\n";
    app.WriteSettings(ini);
    app.Open();
    EXPECT_EQ(app.host->GetText(kIdSongCount), "7");
    app.host->Type(kIdSongCount, "8");
    app.host->PressEscape();
    EXPECT_EQ(GetProfileString("MODE", "COUNT", "", app.iniPath()), "8");
    EXPECT_EQ(GetProfileString("S9999", "k", "", app.iniPath()), "v");
    EXPECT_EQ(ReadBytes(app.iniPath()).size(), ini.size());
}

TEST_F(HostileInput, MainProgramImagesOfNoBytesAndOf64MiB) {
    app.Open();
    const std::string empty = app.Card("a/STARTUP.BIN");
    WriteBytes(empty, {});
    Choose(empty);
    AnswerPicker();
    app.host->Click(kIdWrite);
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgDispatchNotFound}));

    // 64 MiB, sparse: the dispatch code sits in its window, the old program's room is too small.
    const std::string big = app.Card("b/STARTUP.BIN");
    WriteBytes(big, testing::StandardMainImage(30).Header(testing::kStdProgramAt, 3).bytes());
    const int64_t e = 64 << 20;
    std::filesystem::resize_file(big, static_cast<uintmax_t>(e));
    app.host->script().ClearRecord();
    Choose(big);
    AnswerPicker();
    app.host->script().answers.push_back(IDOK);  // 112: append
    app.host->Click(kIdWrite);
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgDoesNotFit, kMsgProgramWritten}));
    EXPECT_EQ(std::filesystem::file_size(big), static_cast<uintmax_t>(e) + 6 + 265);
    CFile file;
    ASSERT_TRUE(file.Open(big, CFile::Mode::Read));
    uint8_t operand[4];
    file.Seek(testing::kStdR);
    ASSERT_EQ(file.Read(operand, 4), 4u);
    EXPECT_EQ(testing::GetLe32(Bytes(operand, operand + 4), 0), static_cast<int32_t>(e));
}

TEST_F(HostileInput, OversizedAndEmptySongPrograms) {
    app.Open();
    // Zero padding past the buffer's 10000 bytes is cut off; a program longer than the buffer
    // is refused, as an empty image is (no program), and the one loaded before stays.
    Bytes padded(12000, 0);
    std::fill(padded.begin(), padded.begin() + 10000, 0x83);
    WriteBytes(app.Beside("VELM2/VELM_SONG.BIN"), padded);
    ASSERT_TRUE(LoadSongProgram(app.Beside("VELM2/VELM_SONG.BIN"), app.state().songProgram));
    EXPECT_EQ(app.state().songProgram.programLength, 10000);
    WriteBytes(app.Beside("VELM2/VELM_SONG.BIN"), Bytes(12000, 0x83));
    EXPECT_FALSE(LoadSongProgram(app.Beside("VELM2/VELM_SONG.BIN"), app.state().songProgram));
    EXPECT_EQ(app.state().songProgram.programLength, 10000);
    WriteBytes(app.Beside("VELM2/VELM_SONG.BIN"), {});
    EXPECT_FALSE(LoadSongProgram(app.Beside("VELM2/VELM_SONG.BIN"), app.state().songProgram));
    EXPECT_EQ(app.state().songProgram.programLength, 10000);
    // The Write command says so and opens no picker.
    const std::string main = app.Card("STARTUP.BIN");
    WriteBytes(main, testing::StandardMainImage(23).bytes());
    for (const Bytes& song : {Bytes{}, Bytes(12000, 0x83)}) {
        WriteBytes(app.Beside("VELM2/VELM_SONG.BIN"), song);
        app.host->script().ClearRecord();
        Choose(main);
        app.host->Click(kIdWrite);
        EXPECT_EQ(Messages(), (std::vector<int>{kMsgBinaryReadFailed}));
        EXPECT_TRUE(app.host->script().dialogsRun.empty());
        EXPECT_EQ(ReadBytes(main), testing::StandardMainImage(23).bytes());
    }
}

TEST_F(HostileInput, PathOf4000Bytes) {
    const std::string longPath =
        app.Card("") + std::string(3980, 'x') + kPathSeparator + "STARTUP.BIN";
    ASSERT_GE(longPath.size(), 4000u);
    app.WriteSettings("[PROGRAM]\r\nDATA_PATH=" + longPath + "\r\n");
    app.Open();
    EXPECT_EQ(app.state().dataPath.size(), 259u);  // a stored path arrives cut

    Choose(longPath.substr(0, longPath.size() - 11) + "SONG.BIN");
    app.host->Click(kIdWrite);
    Choose(longPath.substr(0, longPath.size() - 11) + "SONG.BIN");
    app.host->Click(kIdLoad);
    Choose(longPath);
    app.host->Click(kIdWrite);
    EXPECT_EQ(Messages(),
              (std::vector<int>{kMsgWriteFailed, kMsgReadFailed, kMsgBinaryReadFailed}));
}

#ifndef _WIN32
// Two processes splice the same STARTUP.BIN: while the first has it open for writing, the
// second cannot open it and says so; the first then finishes, and the file holds its splice
// alone.
TEST_F(HostileInput, TwoWritersNeverInterleave) {
    app.Open();
    const std::string main = app.Card("STARTUP.BIN");
    const Bytes before = testing::StandardMainImage(30).Header(testing::kStdProgramAt, 3).bytes();
    WriteBytes(main, before);
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);

    // Holds the writer at its first write until the other process has tried.
    struct Pause : FileFaultInjector {
        int readyFd, goFd;
        bool paused = false;
        std::optional<FileErrorKind> Before(FileStep step, const std::string& path) override {
            if (step == FileStep::Write && !paused &&
                path.find("STARTUP.BIN") != std::string::npos) {
                paused = true;
                char c = 1;
                (void)!::write(readyFd, &c, 1);
                (void)!::read(goFd, &c, 1);
            }
            return std::nullopt;
        }
    };

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Pause pause;
        pause.readyFd = ready[1];
        pause.goFd = go[0];
        ScopedFileFaults scope(pause);
        app.host->script().ClearRecord();
        Choose(main);
        AnswerPicker();
        app.host->script().answers.push_back(IDOK);
        app.host->Click(kIdWrite);
        _exit(Messages() == std::vector<int>{kMsgDoesNotFit, kMsgProgramWritten} ? 0 : 1);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    app.host->script().ClearRecord();
    Choose(main);
    app.host->Click(kIdWrite);  // the picker is never reached: the image cannot be opened
    EXPECT_EQ(Messages(), (std::vector<int>{kMsgBinaryReadFailed}));
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadBytes(main).size(), before.size() + 6 + 265);
}
#endif

}  // namespace
}  // namespace utaba
