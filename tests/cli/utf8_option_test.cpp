// The global option --utf8 of utaba-card: taken wherever it stands before a "--", seen by no
// command, and a path after "--". (What it changes on Windows is in
// tests/win32/card_console_test.cpp; on Linux the output is UTF-8 with it or without it.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "res/messages.h"
#include "run_process.h"
#include "support/temp_dir.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

namespace fs = std::filesystem;

// The line that utaba-card prints for message `id`.
std::string Msg(int id, const std::string& arg = {}) {
    std::string joined;
    for (char c : res::LoadText(id)) {
        if (c != '\n')
            joined += c;
    }
    return res::FormatText(joined, arg, {});
}

TEST(Utf8Option, IsTakenBeforeOrAfterTheCommandAndNoCommandSeesIt) {
    testing::TempDir dir;
    const std::string name = fs::path(UTABA_CARD_EXE).filename().string();
    const std::string tool = dir.File("tool" + std::string(1, kPathSeparator) + name);
    fs::copy_file(fs::path(UTABA_CARD_EXE), tool);
    const std::string scratch =
        FolderOf(dir.File("scratch" + std::string(1, kPathSeparator) + "x"));
    const std::string nowhere = "nowhere" + std::string(1, kPathSeparator) + "SONG_DATA.BIN";
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string err;
    } cases[] = {
        {{"record", nowhere}, 1, Msg(res::kMsgWriteFailed) + "\n"},
        {{"--utf8", "record", nowhere}, 1, Msg(res::kMsgWriteFailed) + "\n"},
        {{"record", "--utf8", nowhere}, 1, Msg(res::kMsgWriteFailed) + "\n"},
        {{"record", nowhere, "--utf8", "--utf8"}, 1, Msg(res::kMsgWriteFailed) + "\n"},
        {{"--utf8", "--version"}, 0, ""},
        // After "--" it is a path like any other.
        {{"inspect", "--", "--utf8"},
         1,
         Msg(res::kMsgFileErrorBase + 2, dir.path().string() + kPathSeparator + "--utf8") + "\n"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        const testing::ProcessResult r =
            testing::RunProcess(tool, c.args, dir.path().string(), scratch);
        EXPECT_EQ(r.exit, c.exit);
        EXPECT_EQ(r.err, c.err);
    }
    // Alone it leaves no command: the tool's usage, as without any argument.
    const testing::ProcessResult bare = testing::RunProcess(tool, {}, dir.path().string(), scratch);
    const testing::ProcessResult flag =
        testing::RunProcess(tool, {"--utf8"}, dir.path().string(), scratch);
    EXPECT_EQ(flag.exit, 2);
    EXPECT_EQ(flag.err, bare.err);
}

}  // namespace
}  // namespace utaba
