// A whole jukebox card: its songs, each a record with its sound copy, then its count; refused
// before anything is written when its songs or its folder do not fit.
#include <gtest/gtest.h>

#include "commands/record_command.h"
#include "res/messages.h"
#include "support/command_story.h"
#include "toolkit/file.h"

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::Encoded;
using testing::kOneSecond;
using testing::kSong;
using testing::ReadBytes;
using testing::RecordingUi;
using testing::WriteBytes;

class JukeboxCommand : public testing::CommandStory {};

TEST_F(JukeboxCommand, AJukeboxCardOutsideSongs1To59OrWithoutItsFolderIsRefused) {
    const std::string sound = dir.File("a.wav");
    WriteBytes(sound, kOneSecond);
    struct Case {
        const char* name;
        int first;
        size_t songs;
        const char* folder;
        JukeboxRefusal refusal;
        std::vector<int> said;
    };
    const Case cases[] = {
        {"first song 0", 0, 1, "card", JukeboxRefusal::FirstOutOfRange, {}},
        {"first song 60", 60, 1, "card", JukeboxRefusal::FirstOutOfRange, {}},
        {"songs 59 and 60", 59, 2, "card", JukeboxRefusal::TooManySongs, {kMsgJukeboxCountRange}},
        {"no folder",
         1,
         1,
         "none",
         JukeboxRefusal::NoFolder,
         {kMsgFileErrorBase + static_cast<int>(FileErrorKind::FileNotFound)}},
    };
    MakeFolder(dir.File("card"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JukeboxJob job;
        job.folder = dir.File(c.folder);
        job.sounds.assign(c.songs, sound);
        job.first = c.first;
        RecordingUi refused;
        const JukeboxOutcome outcome = WriteJukeboxCard(job, refused);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.refusal, c.refusal);
        EXPECT_EQ(refused.Ids(), c.said);
        EXPECT_TRUE(testing::ListFiles(dir.File("card")).empty());
    }
}

TEST_F(JukeboxCommand, AJukeboxCardIsItsSongsThenItsCount) {
    JukeboxJob job;
    job.folder = dir.File("card");
    MakeFolder(job.folder);
    for (const char* name : {"a.wav", "b.wav"}) {
        job.sounds.push_back(dir.File(name));
        WriteBytes(job.sounds.back(), kOneSecond);
    }
    job.first = 3;
    job.record = kSong;
    JukeboxOutcome outcome = WriteJukeboxCard(job, ui);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(ui.Ids(), (std::vector<int>{kMsgCopyAndWriteDone, kMsgCopyAndWriteDone}));
    ASSERT_EQ(outcome.written.size(), 2u);
    EXPECT_EQ(outcome.written[1].recordPath, Card("SONG04.BIN"));
    SongSettings probed = kSong;
    probed.songLength = 10;
    EXPECT_EQ(ReadBytes(Card("SONG03.BIN")), Encoded(probed));
    EXPECT_EQ(ReadBytes(Card("SONG04.wav")), kOneSecond);
    EXPECT_EQ(ReadBytes(Card("SONG_NO.BIN")), (Bytes{0, 4}));

    // A sound without a length stops the card before anything is written.
    testing::TempDir other;
    job.folder = other.File("card");
    MakeFolder(job.folder);
    WriteBytes(job.sounds[1], testing::WavHeader(16036, 0));
    RecordingUi second;
    outcome = WriteJukeboxCard(job, second);
    EXPECT_TRUE(outcome.failed);
    ASSERT_EQ(second.Ids(), std::vector<int>{kMsgSoundReadFailed});
    EXPECT_EQ(second.said[0].cause->reason, "not a WAV file with a length in its header");
    EXPECT_TRUE(testing::ListFiles(job.folder).empty());
}

}  // namespace
}  // namespace utaba
