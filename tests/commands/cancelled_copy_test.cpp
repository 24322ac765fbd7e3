// A sound copy that the person stops on the way, as the progress window's キャンセル or Ctrl-C
// in utaba-card stop it: the card stays byte for byte as it was.
#include <gtest/gtest.h>

#include "commands/record_command.h"
#include "res/messages.h"
#include "songdata/song_settings.h"
#include "support/fixture_bytes.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::ReadBytes;
using testing::RecordingUi;
using testing::WriteBytes;

TEST(CancelledCopy, LeavesTheCardAsItWasWhereverItStops) {
    // 10 MB of sound, copied in steps of 1 MB, so that each share stops a copy in its middle.
    const Bytes sound = testing::WavFile(44100, 2, 10u << 20);
    struct Case {
        const char* name;
        bool jukebox;
        double stopAt;
    };
    const Case cases[] = {
        {"a single song, stopped at 10 %", false, 0.1},
        {"a single song, stopped at 50 %", false, 0.5},
        {"a single song, stopped at 90 %", false, 0.9},
        {"a jukebox song with its count, stopped at 50 %", true, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        WriteBytes(dir.File("new.wav"), sound);
        const std::string record = dir.File(c.jukebox ? "card/SONG03.BIN" : "card/SONG_DATA.BIN");
        WriteBytes(record, Bytes(16, 0x11));
        WriteBytes(dir.File(c.jukebox ? "card/SONG03.wav" : "card/VELM_SONG.wav"),
                   testing::WavFile(8000, 1, 16000));
        WriteBytes(dir.File("card/SONG_NO.BIN"), Bytes{0, 2});
        const auto before = testing::FilesIn(dir.File("card"));

        RecordJob job;
        job.recordPath = record;
        job.record = SongSettings{1, 2, 3, kTempoNormal, 175, 70, 0};
        job.jukebox = c.jukebox;
        job.count = c.jukebox ? std::optional<uint32_t>(3) : std::nullopt;
        job.soundPath = dir.File("new.wav");
        job.keptCopiesFolder = dir.File("backups");
        RecordingUi ui;
        ui.stopAt = c.stopAt;
        const RecordOutcome outcome = WriteRecord(job, ui);

        EXPECT_TRUE(outcome.failed);
        EXPECT_FALSE(outcome.recordWritten);
        EXPECT_EQ(ui.Ids(), std::vector<int>{kTextCopyCancelled});
        EXPECT_EQ(testing::FilesIn(dir.File("card")), before);  // no half-written file either
        ASSERT_FALSE(ui.reports.empty());
        EXPECT_EQ(ui.reports.back().second, sound.size());
        EXPECT_LT(ui.reports.back().first, sound.size());  // it stopped on the way
    }
}

TEST(CancelledCopy, ACopyThatIsNotStoppedToldItsProgressUpToTheWhole) {
    testing::TempDir dir;
    const Bytes sound = testing::WavFile(44100, 2, 3u << 20);
    WriteBytes(dir.File("new.wav"), sound);
    RecordJob job;
    job.recordPath = dir.File("card/SONG_DATA.BIN");
    job.soundPath = dir.File("new.wav");
    RecordingUi ui;
    ASSERT_FALSE(WriteRecord(job, ui).failed);
    EXPECT_EQ(ui.Ids(), std::vector<int>{kMsgCopyAndWriteDone});
    ASSERT_GE(ui.reports.size(), 3u);
    for (size_t k = 1; k < ui.reports.size(); ++k)
        EXPECT_LE(ui.reports[k - 1].first, ui.reports[k].first);
    EXPECT_EQ(ui.reports.back(), std::make_pair(uint64_t{sound.size()}, uint64_t{sound.size()}));
    EXPECT_EQ(ReadBytes(dir.File("card/VELM_SONG.wav")), sound);
}

}  // namespace
}  // namespace utaba
