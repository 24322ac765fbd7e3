// utaba-card stopped by a signal in the middle of a large sound copy, and its progress line on
// a terminal. POSIX only: the child is started, watched and signalled directly.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/cli/console.h"
#include "res/messages.h"
#include "support/card_tool_lines.h"
#include "support/fixture_bytes.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"

namespace utaba {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ReadBytes;
using testing::WriteBytes;

// True once `folder` holds the new file of a copy to `name`.
bool HoldsCopyInProgress(const std::string& folder, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("~" + name + ".", 0) == 0)
            return true;
    }
    return false;
}

class InterruptedCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        // A copy of the tool of its own, so that its kept copies stay in the test's folder.
        fs::create_directories(dir.path() / "tool");
        exe = dir.File("tool/utaba-card");
        fs::copy_file(UTABA_CARD_EXE, exe);
        WriteBytes(dir.File("card/SONG_DATA.BIN"), Bytes(16, 0x11));
        WriteBytes(dir.File("card/VELM_SONG.wav"), testing::WavFile(8000, 1, 16000));
        // A large sound, sparse where it is made, copied byte by byte onto the card.
        const std::string big = dir.File("big.wav");
        constexpr uint32_t kData = 256u << 20;
        WriteBytes(big, testing::WavHeader(kData + 36, 176400, 44));
        fs::resize_file(big, kData + 44);
    }

    // Starts utaba-card with `args`, its standard error into `errPath` (or the terminal
    // `errFd`); its process id.
    pid_t Start(const std::vector<std::string>& args, int errFd) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(errFd, STDERR_FILENO);
            std::vector<char*> argv;
            argv.push_back(exe.data());
            std::vector<std::string> copies = args;
            for (std::string& a : copies)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            if (::chdir(dir.path().c_str()) != 0)
                ::_exit(127);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        return pid;
    }

    testing::TempDir dir;
    std::string exe;
};

TEST_F(InterruptedCopy, ASignalStopsTheCopyAndLeavesTheOldFilesWithNoNewOne) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        const auto before = testing::FilesIn(dir.File("card"));
        const std::string errPath = dir.File("err.txt");
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(err, 0);
        const pid_t pid = Start({"record", "card/SONG_DATA.BIN", "--sound", "big.wav"}, err);
        ::close(err);
        ASSERT_GT(pid, 0);
        // The signal comes once the copy's new file is on the card: while the bytes go over,
        // or while they are flushed and read back.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!HoldsCopyInProgress(dir.File("card"), "VELM_SONG.wav") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string reason = signal == SIGINT ? "SIGINT" : "SIGTERM";
        const std::vector<std::string> lines = testing::Lines(testing::ReadText(errPath));
        ASSERT_EQ(lines.size(), 1u) << testing::ReadText(errPath);
        EXPECT_EQ(lines[0], cli::MessageText(res::kMsgSoundCopyFailed) + ": " +
                                dir.File("card/VELM_SONG.wav") + ": interrupted by " + reason);
        EXPECT_EQ(testing::FilesIn(dir.File("card")), before);
    }
}

TEST_F(InterruptedCopy, ATerminalSeesThePercentageOnOneLineClearedAtTheEnd) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t pid = Start({"record", "card/SONG_DATA.BIN", "--sound", "big.wav"}, slave);
    ::close(slave);
    std::string seen;
    char buffer[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0)
            break;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;  // EIO once the child has closed the terminal
        seen.append(buffer, static_cast<size_t>(n));
    }
    ::close(master);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    const std::string copying =
        "\rutaba-card: " + cli::MessageText(res::kTextCopying, "big.wav") + " ";
    EXPECT_NE(seen.find(copying + cli::MessageText(res::kTextPercent, "0")), std::string::npos);
    EXPECT_NE(seen.find(copying + cli::MessageText(res::kTextPercent, "50")), std::string::npos);
    EXPECT_NE(seen.find(copying + cli::MessageText(res::kTextPercent, "100")), std::string::npos);
    // Cleared, then the success on a line of its own.
    const std::string done = cli::MessageText(res::kMsgCopyAndWriteDone);
    const size_t at = seen.rfind(done);
    ASSERT_NE(at, std::string::npos) << seen;
    ASSERT_GT(at, 0u);
    EXPECT_EQ(seen[at - 1], '\r');
    EXPECT_EQ(seen.substr(seen.rfind("\r", at - 2) + 1, at - 1 - seen.rfind("\r", at - 2) - 1)
                  .find_first_not_of(' '),
              std::string::npos);
    EXPECT_EQ(ReadBytes(dir.File("card/VELM_SONG.wav")).size(), (256u << 20) + 44);
}

TEST_F(InterruptedCopy, AFileOrPipeGetsNoProgress) {
    const std::string errPath = dir.File("err.txt");
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = Start({"record", "card/SONG_DATA.BIN", "--sound", "big.wav"}, err);
    ::close(err);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(testing::ReadText(errPath), cli::MessageText(res::kMsgCopyAndWriteDone) + "\n");
}

}  // namespace
}  // namespace utaba

#endif  // _WIN32
