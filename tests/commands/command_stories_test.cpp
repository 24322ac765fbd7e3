// The commands as a person meets them, through a recording CommandUi: for each story the
// messages in their order and the files afterwards. The same functions serve the windows and
// utaba-card.
#include <gtest/gtest.h>

#include "commands/card_facts.h"
#include "commands/record_command.h"
#include "commands/restore_command.h"
#include "commands/splice_command.h"
#include "program/relocation.h"
#include "res/messages.h"
#include "songdata/song_settings.h"
#include "support/program_builders.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/file.h"
#include "toolkit/kept_copies.h"
#include "toolkit/settings_store.h"

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::Exists;
using testing::ReadBytes;
using testing::RecordingUi;
using testing::WriteBytes;

const Bytes kOneSecond = testing::WavFile(8000, 1, 16000);  // length 10
const SongSettings kSong{1, 2, 3, kTempoNormal, 175, 70, 0};

Bytes Encoded(const SongSettings& s) {
    const auto bytes = EncodeSongSettings(s);
    return Bytes(bytes.begin(), bytes.end());
}

class CommandStories : public ::testing::Test {
  public:
    std::string Card(const std::string& name) const { return dir.File("card/" + name); }

    RecordJob Job(const std::string& name) const {
        RecordJob job;
        job.recordPath = Card(name);
        job.record = kSong;
        return job;
    }

    testing::TempDir dir;
    RecordingUi ui;
};

TEST_F(CommandStories, ARecordWithItsCountAndSoundCopy) {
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

TEST_F(CommandStories, AFailedRecordNamesItsFileAndReasonAndWritesNothingElse) {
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
TEST_F(CommandStories, EveryFileThatAWriteReplacesIsKeptFirst) {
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

TEST_F(CommandStories, ARecordWrittenOverItsSoundCopiesNothing) {
    RecordJob job = Job("x.wav");
    job.soundPath = job.recordPath;
    WriteBytes(job.soundPath, kOneSecond);
    EXPECT_TRUE(WriteRecord(job, ui).failed);
    EXPECT_EQ(ui.Ids(), std::vector<int>{kMsgSoundCopyFailed});
    EXPECT_EQ(ReadBytes(job.recordPath), Encoded(kSong));
    EXPECT_FALSE(Exists(Card("VELM_SONG.wav")));
}

TEST_F(CommandStories, ARecordCanTakeItsSongLengthFromItsSound) {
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

TEST_F(CommandStories, AJukeboxCardOutsideSongs1To59OrWithoutItsFolderIsRefused) {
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

TEST_F(CommandStories, AJukeboxCardIsItsSongsThenItsCount) {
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

// A card with dispatch code for number 30 behind a header of room 200, and a song program.
class SpliceStories : public CommandStories {
  public:
    SpliceStories() {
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

TEST_F(SpliceStories, BehindAHeaderTheNumberIsRememberedAndACopyKept) {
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

TEST_F(SpliceStories, StopsWithNothingWrittenWhereAStepFailsOrNoAnswerComes) {
    struct Case {
        const char* name;
        std::function<void(SpliceStories&)> arrange;
        SpliceStatus status;
        std::vector<int> said;
        bool makerFile = false;
    };
    const Case cases[] = {
        {"the picker cancelled",
         [](SpliceStories& t) { t.ui.number.reset(); },
         SpliceStatus::Cancelled,
         {}},
        {"no dispatch code for the number",
         [](SpliceStories& t) { t.ui.number = 31; },
         SpliceStatus::Failed,
         {kMsgDispatchNotFound}},
        {"no song program",
         [](SpliceStories& t) { t.job.programPath += ".none"; },
         SpliceStatus::Failed,
         {kMsgBinaryReadFailed},
         true},
        {"no main image",
         [](SpliceStories& t) { t.job.mainPath += ".none"; },
         SpliceStatus::Failed,
         {kMsgBinaryReadFailed}},
        {"a question without an answer",
         [](SpliceStories& t) {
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

TEST_F(CommandStories, ARestorePutsTheCopyBackAndKeepsWhatItReplaced) {
    const std::string record = Card("SONG_DATA.BIN"), folder = dir.File("backups");
    WriteBytes(record, Bytes(16, 1));
    const std::string copy = KeepCopy(record, folder).value();
    WriteBytes(record, Bytes(16, 2));
    EXPECT_TRUE(RestoreKeptCopy({record, copy, folder}, ui));
    EXPECT_TRUE(ui.said.empty());
    EXPECT_EQ(ReadBytes(record), Bytes(16, 1));
    ASSERT_EQ(KeptCopiesOf(folder, record).size(), 2u);
    EXPECT_EQ(ReadBytes(KeptCopiesOf(folder, record)[0].path), Bytes(16, 2));
    // A copy of a file of another name is not put in its place.
    const std::string count = Card("SONG_NO.BIN");
    WriteBytes(count, {0, 2});
    EXPECT_FALSE(RestoreKeptCopy({count, copy, folder}, ui));
    EXPECT_EQ(ui.Ids(), std::vector<int>{kMsgJukeboxWriteFailed});
    EXPECT_EQ(ReadBytes(count), (Bytes{0, 2}));
    // The list it chooses from: the copies of one file, or of all; a folder that cannot be read
    // says why instead of holding none.
    ASSERT_TRUE(KeepCopy(count, folder));
    EXPECT_EQ(ListKeptCopies(folder, record).copies.size(), 2u);
    EXPECT_EQ(ListKeptCopies(folder, "").copies.size(), 3u);
    EXPECT_FALSE(ListKeptCopies(dir.File("none"), "").unreadable);
    EXPECT_TRUE(ListKeptCopies(record, "").unreadable);
}

TEST_F(CommandStories, InspectionWarnsOfWhatDoesNotFit) {
    SongSettings s = kSong;
    s.songLength = 11;
    WriteBytes(Card("SONG01.BIN"), Encoded(s));
    WriteBytes(Card("SONG01.wav"), kOneSecond);  // length 10
    WriteBytes(Card("SONG02.BIN"), Encoded(kSong));
    Bytes notWave = kOneSecond;
    notWave[8] = 'X';
    WriteBytes(Card("SONG02.wav"), notWave);
    const CardFacts card = InspectCard({dir.File("card"), dir.File("app"), dir.File("none.csv")});
    ASSERT_EQ(card.records.size(), 2u);
    EXPECT_TRUE(card.records[0].lengthDiffers());
    EXPECT_TRUE(card.records[0].sound.riffWave);
    EXPECT_FALSE(card.records[1].sound.riffWave);
    EXPECT_FALSE(card.AnyReadError());
    // A folder as a record cannot be read: a fact with its reason.
    MakeFolder(Card("SONG03.BIN"));
    const CardFacts broken = InspectCard({dir.File("card"), dir.File("app"), dir.File("none.csv")});
    EXPECT_TRUE(broken.AnyReadError());
    EXPECT_TRUE(broken.records[2].readError.has_value());
    // A file that does not open is looked at no further.
    const CardFacts missing = InspectCard({Card("SONG09.BIN"), dir.File("app"), ""});
    ASSERT_TRUE(missing.pathProblem.has_value());
    EXPECT_EQ(missing.pathProblem->kind, FileErrorKind::FileNotFound);
    EXPECT_TRUE(missing.records.empty());
    EXPECT_TRUE(missing.AnyReadError());
}

}  // namespace
}  // namespace utaba
