// The Write of a record as a person meets it, through a recording CommandUi: the messages in
// their order and the files afterwards. The same function serves the windows and utaba-card.
#include <gtest/gtest.h>

#include <cstdio>

#include "commands/record_command.h"
#include "res/messages.h"
#include "support/command_story.h"
#include "toolkit/file.h"
#include "toolkit/kept_copies.h"
#include "toolkit/settings_store.h"

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::Encoded;
using testing::Exists;
using testing::kOneSecond;
using testing::kSong;
using testing::ReadBytes;
using testing::RecordingUi;
using testing::WriteBytes;

class RecordCommand : public testing::CommandStory {};

TEST_F(RecordCommand, ARecordWithItsCountAndSoundCopy) {
    struct Case {
        const char* name;
        bool jukebox;
        std::optional<uint32_t> count;
        bool sound;
        std::vector<int> said;
        const char* copyName;
        std::optional<Bytes> countFile;
    };
    const Case cases[] = {
        {"a single song without sound", false, std::nullopt, false, {kMsgWriteDone}, nullptr, {}},
        {"a single song with sound",
         false,
         std::nullopt,
         true,
         {kMsgCopyAndWriteDone},
         "VELM_SONG.wav",
         {}},
        {"jukebox: count and copy under the record's name",
         true,
         4u,
         true,
         {kMsgCopyAndWriteDone},
         "SONG04.wav",
         Bytes{0, 4}},
        {"jukebox: count 0 is refused, the rest is written",
         true,
         0u,
         false,
         {kMsgJukeboxCountRange, kMsgJukeboxWriteFailed, kMsgWriteDone},
         nullptr,
         {}},
        {"jukebox: a count of -1 typed as 4294967295",
         true,
         0xFFFFFFFFu,
         false,
         {kMsgJukeboxCountRange, kMsgJukeboxWriteFailed, kMsgWriteDone},
         nullptr,
         {}},
        {"jukebox: count 60",
         true,
         60u,
         false,
         {kMsgJukeboxCountRange, kMsgJukeboxWriteFailed, kMsgWriteDone},
         nullptr,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir fresh;
        const std::string sound = fresh.File("song.wav");
        WriteBytes(sound, kOneSecond);
        RecordJob job;
        job.recordPath = fresh.File(c.jukebox ? "card/SONG04.BIN" : "card/SONG_DATA.BIN");
        job.record = kSong;
        job.jukebox = c.jukebox;
        job.count = c.count;
        job.soundPath = c.sound ? sound : "";
        job.rememberIn = fresh.File("Utaba.ini");
        RecordingUi ui;
        const RecordOutcome outcome = WriteRecord(job, ui);
        EXPECT_EQ(ui.Ids(), c.said);
        EXPECT_EQ(ReadBytes(job.recordPath), Encoded(kSong));
        EXPECT_EQ(GetProfileString("PROGRAM", "DATA_PATH", "", job.rememberIn), job.recordPath);
        if (c.copyName) {
            EXPECT_EQ(ReadBytes(fresh.File(std::string("card/") + c.copyName)), kOneSecond);
            EXPECT_EQ(ui.progress, std::vector<std::string>{"song.wav"});
        }
        EXPECT_EQ(testing::ListFiles(fresh.File("card")).size(),
                  1u + (c.copyName ? 1 : 0) + (c.countFile ? 1 : 0));
        if (c.countFile) {
            EXPECT_EQ(ReadBytes(fresh.File("card/SONG_NO.BIN")), *c.countFile);
        }
        const bool complete = c.said == std::vector<int>{kMsgWriteDone} ||
                              c.said == std::vector<int>{kMsgCopyAndWriteDone};
        EXPECT_EQ(outcome.failed, !complete);
    }
}

TEST_F(RecordCommand, AFailedRecordNamesItsFileAndReasonAndWritesNothingElse) {
    // A record whose name is taken by a folder cannot be made; its sound copy, made first,
    // goes again.
    RecordJob job = Job("SONG_DATA.BIN");
    MakeFolder(job.recordPath);
    job.soundPath = dir.File("song.wav");
    WriteBytes(job.soundPath, kOneSecond);
    job.rememberIn = dir.File("Utaba.ini");
    const RecordOutcome outcome = WriteRecord(job, ui);
    EXPECT_TRUE(outcome.failed);
    EXPECT_FALSE(outcome.recordWritten);
    ASSERT_EQ(ui.Ids(), std::vector<int>{kMsgWriteFailed});
    ASSERT_TRUE(ui.said[0].cause);
    EXPECT_EQ(ui.said[0].cause->path, job.recordPath);
    EXPECT_FALSE(ui.said[0].cause->reason.empty());
    EXPECT_FALSE(Exists(job.rememberIn));
    EXPECT_EQ(testing::ListFiles(dir.File("card")), std::vector<std::string>{"SONG_DATA.BIN"});
}

// A file chosen by mistake as the record's name (a song.mp3), an older count and an older sound
// copy are each kept before the write replaces them; a copy that cannot be kept only warns.
TEST_F(RecordCommand, EveryFileThatAWriteReplacesIsKeptFirst) {
    const std::string folder = dir.File("app/backups");
    const Bytes mp3(2000, 0x49), oldCount{0, 7}, oldSound = testing::WavFile(8000, 1, 8000);
    RecordJob job = Job("song.mp3");
    WriteBytes(job.recordPath, mp3);
    WriteBytes(Card("SONG_NO.BIN"), oldCount);
    WriteBytes(Card("song.wav"), oldSound);
    job.jukebox = true;
    job.count = 3;
    job.soundPath = dir.File("new.wav");
    WriteBytes(job.soundPath, kOneSecond);
    job.keptCopiesFolder = folder;
    EXPECT_FALSE(WriteRecord(job, ui).failed);
    EXPECT_EQ(ui.Ids(), std::vector<int>{kMsgCopyAndWriteDone});
    EXPECT_TRUE(ui.warnings.empty());
    EXPECT_EQ(ReadBytes(job.recordPath), Encoded(kSong));
    struct Kept {
        std::string path;
        Bytes bytes;
    };
    for (const Kept& k : {Kept{job.recordPath, mp3}, Kept{Card("SONG_NO.BIN"), oldCount},
                          Kept{Card("song.wav"), oldSound}}) {
        SCOPED_TRACE(k.path);
        const std::vector<KeptCopy> copies = KeptCopiesOf(folder, k.path);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadBytes(copies[0].path), k.bytes);
    }
    // A folder of copies that cannot be made: the write goes on, with a warning.
    testing::WriteText(dir.File("app/plain"), "");
    job.keptCopiesFolder = dir.File("app/plain") + "/backups";
    RecordingUi second;
    EXPECT_FALSE(WriteRecord(job, second).failed);
    EXPECT_EQ(second.Ids(), std::vector<int>{kMsgCopyAndWriteDone});
    ASSERT_EQ(second.warnings.size(), 3u);
    // Each warning is a text of ours that names the file and the folder, as a message does.
    EXPECT_EQ(second.warnings[0].id, kTextNoCopyKept);
    EXPECT_EQ(second.warnings[0].arg1, job.recordPath);
    EXPECT_EQ(second.warnings[0].arg2, job.keptCopiesFolder);
}

TEST_F(RecordCommand, ARecordWrittenOverItsSoundCopiesNothing) {
    RecordJob job = Job("x.wav");
    job.soundPath = job.recordPath;
    WriteBytes(job.soundPath, kOneSecond);
    EXPECT_TRUE(WriteRecord(job, ui).failed);
    EXPECT_EQ(ui.Ids(), std::vector<int>{kMsgSoundCopyFailed});
    EXPECT_EQ(ReadBytes(job.recordPath), Encoded(kSong));
    EXPECT_FALSE(Exists(Card("VELM_SONG.wav")));
}

TEST_F(RecordCommand, ARecordCanTakeItsSongLengthFromItsSound) {
    RecordJob job = Job("SONG_DATA.BIN");
    job.soundPath = dir.File("song.wav");
    job.songLengthFromSound = true;
    WriteBytes(job.soundPath, kOneSecond);
    EXPECT_FALSE(WriteRecord(job, ui).failed);
    SongSettings probed = kSong;
    probed.songLength = 10;
    EXPECT_EQ(ReadBytes(job.recordPath), Encoded(probed));
    // A sound without a length: 108 with its reason, and nothing on the card.
    WriteBytes(job.soundPath, testing::WavHeader(16036, 0));
    std::remove(job.recordPath.c_str());
    RecordingUi second;
    EXPECT_TRUE(WriteRecord(job, second).failed);
    ASSERT_EQ(second.Ids(), std::vector<int>{kMsgSoundReadFailed});
    EXPECT_EQ(second.said[0].cause->reason, "not a WAV file with a length in its header");
    EXPECT_FALSE(Exists(job.recordPath));
}

}  // namespace
}  // namespace utaba
