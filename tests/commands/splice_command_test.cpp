// The splice into the card's main program image, through a recording CommandUi that answers
// the picker and the questions.
#include <gtest/gtest.h>

#include "commands/splice_command.h"
#include "program/relocation.h"
#include "res/messages.h"
#include "support/command_story.h"
#include "support/program_builders.h"
#include "toolkit/kept_copies.h"
#include "toolkit/settings_store.h"

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::ReadBytes;
using testing::RecordingUi;
using testing::WriteBytes;

// A card with dispatch code for number 30 behind a header of room 200, and a song program.
class SpliceCommand : public testing::CommandStory {
  public:
    SpliceCommand() {
        WriteBytes(main,
                   testing::StandardMainImage(30).Header(testing::kStdProgramAt, 200).bytes());
        WriteBytes(dir.File("VELM_SONG.BIN"), song);
        job.mainPath = main;
        job.programPath = dir.File("VELM_SONG.BIN");
        job.rememberIn = dir.File("Utaba.ini");
        job.keptCopiesFolder = dir.File("backups");
        before = ReadBytes(main);
    }

    std::string main = Card("STARTUP.BIN");
    Bytes song = testing::ProgramBuilder().Jump(5).End().bytes();
    Bytes before;
    SpliceJob job;
    SongProgram program;
};

TEST_F(SpliceCommand, BehindAHeaderTheNumberIsRememberedAndACopyKept) {
    ui.number = 30;
    const SpliceReport report = SpliceIntoMainProgram(job, program, ui);
    EXPECT_EQ(report.status, SpliceStatus::Written);
    EXPECT_EQ(ui.Ids(), std::vector<int>{kMsgProgramWritten});
    EXPECT_TRUE(ui.asked.empty());
    EXPECT_EQ(ui.offered, std::vector<int32_t>{23});
    EXPECT_TRUE(report.copyKept);
    const std::vector<KeptCopy> kept = KeptCopiesOf(job.keptCopiesFolder, main);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadBytes(kept[0].path), before);
    ASSERT_TRUE(ScanRelocations(program));
    Bytes expected = before;
    const Bytes moved = RelocatedImage(program, testing::kStdProgramAt + 9);
    std::copy(moved.begin(), moved.end(), expected.begin() + testing::kStdProgramAt + 9);
    EXPECT_EQ(ReadBytes(main), expected);
    EXPECT_EQ(GetProfileString("PROGRAM", "BINARY_DISPATCH", "", job.rememberIn), "30");
    // The next splice offers the number remembered.
    RecordingUi again;
    SpliceIntoMainProgram(job, program, again);
    EXPECT_EQ(again.offered, std::vector<int32_t>{30});
}

TEST_F(SpliceCommand, StopsWithNothingWrittenWhereAStepFailsOrNoAnswerComes) {
    struct Case {
        const char* name;
        std::function<void(SpliceCommand&)> arrange;
        SpliceStatus status;
        std::vector<int> said;
        bool makerFile = false;
    };
    const Case cases[] = {
        {"the picker cancelled",
         [](SpliceCommand& t) { t.ui.number.reset(); },
         SpliceStatus::Cancelled,
         {}},
        {"no dispatch code for the number",
         [](SpliceCommand& t) { t.ui.number = 31; },
         SpliceStatus::Failed,
         {kMsgDispatchNotFound}},
        {"no song program",
         [](SpliceCommand& t) { t.job.programPath += ".none"; },
         SpliceStatus::Failed,
         {kMsgBinaryReadFailed},
         true},
        {"no main image",
         [](SpliceCommand& t) { t.job.mainPath += ".none"; },
         SpliceStatus::Failed,
         {kMsgBinaryReadFailed}},
        {"a question without an answer",
         [](SpliceCommand& t) {
             WriteBytes(t.main,
                        testing::StandardMainImage(30).Header(testing::kStdProgramAt, 3).bytes());
             t.before = ReadBytes(t.main);
         },
         SpliceStatus::Unanswered,
         {}},
    };
    const SpliceJob base = job;
    const Bytes image = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job = base;
        WriteBytes(main, image);
        before = image;
        ui = RecordingUi();
        ui.number = 30;
        c.arrange(*this);
        const SpliceReport report = SpliceIntoMainProgram(job, program, ui);
        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(ui.Ids(), c.said);
        if (!ui.said.empty()) {
            ASSERT_TRUE(ui.said[0].cause);
            EXPECT_EQ(ui.said[0].cause->makerFile, c.makerFile);
        }
        EXPECT_EQ(ReadBytes(main), before);
        EXPECT_TRUE(KeptCopiesOf(job.keptCopiesFolder, main).empty());
    }
}

}  // namespace
}  // namespace utaba
