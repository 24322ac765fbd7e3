// The global option --utf8 of utaba-card: taken wherever it stands before a "--", seen by no
// command, and a path after "--". (What it changes on Windows is in
// tests/win32/card_console_test.cpp; on Linux the output is UTF-8 with it or without it.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cli/console.h"
#include "res/messages.h"
#include "run_process.h"
#include "support/temp_dir.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

namespace fs = std::filesystem;

TEST(Utf8Option, IsTakenBeforeOrAfterTheCommandAndNoCommandSeesIt) {
    testing::TempDir dir;
    const std::string name = fs::path(UTABA_CARD_EXE).filename().string();
    const std::string tool = dir.File("tool" + std::string(1, kPathSeparator) + name);
    fs::copy_file(fs::path(UTABA_CARD_EXE), tool);
    const std::string scratch =
        FolderOf(dir.File("scratch" + std::string(1, kPathSeparator) + "x"));
    const std::string nowhere = "nowhere" + std::string(1, kPathSeparator) + "SONG_DATA.BIN";
    auto run = [&](const std::vector<std::string>& args) {
        return testing::RunProcess(tool, args, dir.path().string(), scratch);
    };
    // Wherever it stands, the command does what it does without it.
    const testing::ProcessResult failed = run({"record", nowhere});
    EXPECT_EQ(failed.exit, 1);
    EXPECT_EQ(failed.err.rfind(cli::MessageText(res::kMsgWriteFailed), 0), 0u) << failed.err;
    const std::vector<std::vector<std::string>> placed = {
        {"--utf8", "record", nowhere},
        {"record", "--utf8", nowhere},
        {"record", nowhere, "--utf8", "--utf8"},
    };
    for (const std::vector<std::string>& args : placed) {
        const testing::ProcessResult r = run(args);
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, failed.err);
    }
    const testing::ProcessResult version = run({"--utf8", "--version"});
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out, run({"--version"}).out);
    // Alone it leaves no command: the tool's usage, as without any argument.
    const testing::ProcessResult alone = run({"--utf8"});
    EXPECT_EQ(alone.exit, 2);
    EXPECT_EQ(alone.err, run({}).err);
    // After "--" it is a path like any other.
    const testing::ProcessResult path = run({"inspect", "--", "--utf8"});
    EXPECT_EQ(path.exit, 1);
    EXPECT_NE(path.err.find(std::string(1, kPathSeparator) + "--utf8"), std::string::npos)
        << path.err;
}

}  // namespace
}  // namespace utaba
