// A card that refuses every change (EROFS from the system, as a write-protected card answers),
// and one that reports every write as done but keeps nothing or zeros: utaba-card names the
// file and the reason in its failure line, prints nothing on standard output for what it did
// not write, and changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "faults/child_process.h"
#include "platform/cli/console.h"
#include "res/messages.h"
#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"

namespace utaba::faults {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

struct ReadOnlyCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    // The call that the read-only card refuses first: the nth open of a path that holds `part`.
    std::string part;
    int nthOpen;
    int message;
    std::string failedFile;  // relative to the folder
};

// A card folder with a tool folder beside it, and utaba-card run on it under the shim.
class ShimmedCard : public ::testing::Test {
  protected:
    ShimmedCard() {
        root = dir.path().string();
        fs::create_directories(root + "/card");
        fs::create_directories(root + "/tool/VELM2");
        fs::copy_file(UTABA_CARD_EXE, root + "/tool/utaba-card");
        testing::WriteBytes(root + "/tool/VELM2/VELM_SONG.BIN",
                            testing::ProgramBuilder().Jump(5).End().bytes());
        testing::WriteBytes(root + "/a.wav", testing::WavFile(8000, 1, 16000));
        testing::WriteBytes(root + "/b.wav", testing::WavFile(8000, 1, 32000));
        testing::WriteBytes(
            root + "/card/STARTUP.BIN",
            testing::StandardMainImage(30).Header(testing::kStdProgramAt, 200).bytes());
    }

    std::vector<std::string> Argv(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {root + "/tool/utaba-card"};
        for (std::string arg : args)
            argv.push_back(arg.rfind("@", 0) == 0 ? root + arg.substr(1) : arg);
        return argv;
    }

    std::map<std::string, std::string> Env(std::map<std::string, std::string> more) const {
        more["LD_PRELOAD"] = UTABA_SHIM_PATH;
        more["UTABA_SHIM_DIR"] = root + "/card";
        more["UTABA_SHIM_ARMED"] = "1";
        const char* asan = std::getenv("ASAN_OPTIONS");
        more["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
        return more;
    }

    std::map<std::string, Bytes> Snapshot() const {
        std::map<std::string, Bytes> files;
        for (const auto& e : fs::recursive_directory_iterator(root + "/card"))
            if (e.is_regular_file())
                files[e.path().string()] = testing::ReadBytes(e.path().string());
        return files;
    }
    void Restore(const std::map<std::string, Bytes>& files) const {
        fs::remove_all(root + "/card");
        fs::remove_all(root + "/tool/backups");
        fs::create_directories(root + "/card");
        for (const auto& [path, bytes] : files)
            testing::WriteBytes(path, bytes);
    }

    testing::TempDir dir;
    std::string root;
};

class ReadOnlyCard : public ShimmedCard, public ::testing::WithParamInterface<ReadOnlyCase> {
  protected:
    // The number of the call that the card refuses, from a counting run of the command.
    long RefusedCall(const ReadOnlyCase& c) const {
        testing::TempDir scratch;
        const std::string log = scratch.File("log");
        // The counting run writes; the card is laid out again afterwards.
        const std::map<std::string, Bytes> before = Snapshot();
        RunChild(Argv(c.args), Env({{"UTABA_SHIM_LOG", log}}));
        Restore(before);
        std::istringstream lines(testing::ReadText(log));
        std::string line;
        int opens = 0;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string n, call, path;
            std::getline(fields, n, '\t');
            std::getline(fields, call, '\t');
            std::getline(fields, path, '\t');
            if ((call == "open" || call == "openat" || call == "open64") &&
                path.find(c.part) != std::string::npos && ++opens == c.nthOpen)
                return std::stol(n);
        }
        return 0;
    }
};

TEST_P(ReadOnlyCard, NamesTheFileAndTheReasonAndChangesNothing) {
    const ReadOnlyCase& c = GetParam();
    const long refused = RefusedCall(c);
    ASSERT_GT(refused, 0) << "the command never opened " << c.part;
    const std::map<std::string, Bytes> before = Snapshot();
    const ChildResult run = RunChild(Argv(c.args), Env({{"UTABA_SHIM_NTH", std::to_string(refused)},
                                                        {"UTABA_SHIM_ACTION", "erofs"}}));
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 1);
    // The whole output (standard output and error) is the one failure line: no line names a
    // song that was not written.
    EXPECT_EQ(run.output, cli::MessageText(c.message) + ": " + root + "/" + c.failedFile + ": " +
                              std::strerror(EROFS) + "\n");
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ReadOnlyCard,
    ::testing::Values(ReadOnlyCase{"record",
                                   {"record", "@/card/SONG_DATA.BIN", "--song", "5"},
                                   "SONG_DATA.BIN",
                                   1,
                                   res::kMsgWriteFailed,
                                   "card/SONG_DATA.BIN"},
                      ReadOnlyCase{"jukebox",
                                   {"jukebox", "@/card", "@/a.wav", "@/b.wav"},
                                   "SONG01.BIN",
                                   1,
                                   res::kMsgWriteFailed,
                                   "card/SONG01.BIN"},
                      ReadOnlyCase{"splice",
                                   {"splice", "@/card/STARTUP.BIN", "--number", "30"},
                                   "STARTUP.BIN",
                                   2,
                                   res::kMsgProgramOpenFailed,
                                   "card/STARTUP.BIN"}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& info) { return info.param.name; });

struct LostCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    int message;
    std::string failedFile;  // relative to the folder
};

// A card that keeps nothing of what it is given, or zeros: every file is read back before it
// counts, so the command fails with the file's own message and the card is as it was.
class LostWrites : public ShimmedCard,
                   public ::testing::WithParamInterface<std::tuple<LostCase, const char*>> {};

TEST_P(LostWrites, AreCaughtByTheReadBackAndChangeNothing) {
    const auto& [c, mode] = GetParam();
    testing::WriteBytes(root + "/card/SONG_DATA.BIN", Bytes(16, 7));
    testing::WriteBytes(root + "/card/VELM_SONG.wav", testing::WavFile(8000, 1, 8000));
    const std::map<std::string, Bytes> before = Snapshot();
    const ChildResult run =
        RunChild(Argv(c.args), Env({{"UTABA_SHIM_LOSE_WRITES", mode}, {"UTABA_SHIM_ARMED", "1"}}));
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, cli::MessageText(c.message) + ": " + root + "/" + c.failedFile +
                              ": the card did not keep what was written\n");
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LostWrites,
    ::testing::Combine(::testing::Values(LostCase{"record",
                                                  {"record", "@/card/SONG_DATA.BIN", "--song", "5"},
                                                  res::kMsgWriteFailed,
                                                  "card/SONG_DATA.BIN"},
                                         LostCase{"record_and_sound",
                                                  {"record", "@/card/SONG_DATA.BIN", "--sound",
                                                   "@/a.wav"},
                                                  res::kMsgSoundCopyFailed,
                                                  "card/VELM_SONG.wav"},
                                         LostCase{"jukebox",
                                                  {"jukebox", "@/card", "@/a.wav", "@/b.wav"},
                                                  res::kMsgSoundCopyFailed,
                                                  "card/SONG01.wav"}),
                       ::testing::Values("vanish", "zeros")),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    });

// The word list is opened shared and read with the O_NONBLOCK of its open still set; a file
// system that passes the flag on may answer a read with EAGAIN, which must not lose the list:
// the read is made again, blocking, and the words are those of a run without the fault.
TEST_F(ShimmedCard, AWordFileReadThatAnswersEagainIsMadeAgain) {
    testing::WriteText(root + "/card/Ninshiki.csv", "h\r\n32,song,a,b,30,c,d\r\n");
    const std::vector<std::string> argv =
        Argv({"inspect", "@/card/STARTUP.BIN", "--words", "@/card/Ninshiki.csv"});
    testing::TempDir scratch;
    const std::string log = scratch.File("log");
    const ChildResult counted = RunChild(argv, Env({{"UTABA_SHIM_LOG", log}}));
    ASSERT_TRUE(counted.exited && counted.status == 0) << counted.output;
    ASSERT_NE(counted.output.find("song"), std::string::npos) << counted.output;
    long read = 0;
    std::istringstream lines(testing::ReadText(log));
    for (std::string line; read == 0 && std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string n, call, path;
        std::getline(fields, n, '\t');
        std::getline(fields, call, '\t');
        std::getline(fields, path, '\t');
        if (call == "read" && path.find("Ninshiki.csv") != std::string::npos)
            read = std::stol(n);
    }
    ASSERT_GT(read, 0) << "the word file was never read";
    const ChildResult run = RunChild(
        argv, Env({{"UTABA_SHIM_NTH", std::to_string(read)}, {"UTABA_SHIM_ACTION", "eagain"}}));
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, counted.output);
}

}  // namespace
}  // namespace utaba::faults
