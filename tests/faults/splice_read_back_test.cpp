// A card that reports every write as done but keeps nothing of it, or zeros in its place (the
// shim's UTABA_SHIM_LOSE_WRITES): utaba-card splice reads back what it wrote, says that the card
// did not keep it, takes the splice back as after a failed write, and ends with the failure.
// The kept copy of the old STARTUP.BIN (beside the tool, not on the card) is whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "faults/child_process.h"
#include "platform/cli/console.h"
#include "res/messages.h"
#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "toolkit/kept_copies.h"

namespace utaba::faults {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// The environment of a run whose card folder `root`/card is watched by the shim, its writes lost
// as `lose` says (none: kept).
std::map<std::string, std::string> CardEnv(const std::string& root, const std::string& lose) {
    std::map<std::string, std::string> env = {{"LD_PRELOAD", UTABA_SHIM_PATH},
                                              {"UTABA_SHIM_DIR", root + "/card"},
                                              {"UTABA_SHIM_ARMED", "1"}};
    if (!lose.empty())
        env["UTABA_SHIM_LOSE_WRITES"] = lose;
    // A sanitizer runtime that is not first in the list of libraries is fine here.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    return env;
}

struct LostCase {
    const char* name;
    Bytes image;
    std::string flag;  // the answer to the question, if any
};

TEST(SpliceReadBack, ACardThatKeepsNothingOrZerosIsAFailedWrite) {
    constexpr int32_t kA = testing::kStdProgramAt;
    const LostCase cases[] = {
        {"appended", testing::StandardMainImage(30).Header(kA, 3).bytes(), "--append"},
        {"behind a header", testing::StandardMainImage(30).Header(kA, 200).bytes(), ""},
        {"over a measured program", testing::StandardMainImage(30).MeasuredProgram(kA, 50).bytes(),
         "--overwrite"},
    };
    for (const LostCase& c : cases) {
        for (const char* mode : {"vanish", "zeros"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode);
            testing::TempDir dir;
            const std::string root = fs::canonical(dir.path()).string();
            fs::create_directories(root + "/card");
            fs::create_directories(root + "/tool/VELM2");
            fs::copy_file(UTABA_CARD_EXE, root + "/tool/utaba-card");
            testing::WriteBytes(root + "/tool/VELM2/VELM_SONG.BIN",
                                testing::ProgramBuilder().Jump(5).End().bytes());
            const std::string main = root + "/card/STARTUP.BIN";
            testing::WriteBytes(main, c.image);
            std::vector<std::string> argv = {root + "/tool/utaba-card", "splice", main, "--number",
                                             "30"};
            if (!c.flag.empty())
                argv.push_back(c.flag);
            const ChildResult run = RunChild(argv, CardEnv(root, mode));
            ASSERT_TRUE(run.exited) << run.output;
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, cli::MessageText(res::kMsgProgramOpenFailed) + ": " + main +
                                      ": the card did not keep what was written\n");
            // The undo's writes are lost too, but its cut is not: the old length is back, and
            // a card that keeps nothing holds the old image.
            const Bytes now = testing::ReadBytes(main);
            EXPECT_EQ(now.size(), c.image.size());
            if (std::string(mode) == "vanish") {
                EXPECT_EQ(now, c.image);
            }
            std::vector<Bytes> kept;
            for (const auto& e : fs::directory_iterator(root + "/tool/backups")) {
                if (!IsKeptCopyNoteName(e.path().filename().string()))
                    kept.push_back(testing::ReadBytes(e.path().string()));
            }
            EXPECT_EQ(kept, std::vector<Bytes>{c.image});
        }
    }
}

// The same splice on a card that keeps what it is given succeeds: the check does not refuse a
// good card.
TEST(SpliceReadBack, ACardThatKeepsItsWritesPasses) {
    testing::TempDir dir;
    const std::string root = fs::canonical(dir.path()).string();
    fs::create_directories(root + "/card");
    fs::create_directories(root + "/tool/VELM2");
    fs::copy_file(UTABA_CARD_EXE, root + "/tool/utaba-card");
    testing::WriteBytes(root + "/tool/VELM2/VELM_SONG.BIN",
                        testing::ProgramBuilder().Jump(5).End().bytes());
    const std::string main = root + "/card/STARTUP.BIN";
    const Bytes image = testing::StandardMainImage(30).Header(testing::kStdProgramAt, 200).bytes();
    testing::WriteBytes(main, image);
    const ChildResult run =
        RunChild({root + "/tool/utaba-card", "splice", main, "--number", "30"}, CardEnv(root, ""));
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(testing::ReadBytes(main), image);
}

}  // namespace
}  // namespace utaba::faults
