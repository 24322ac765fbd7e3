// The sound probe and the jukebox count file, on real files.
#include "songdata/sound_file.h"
#include "songdata/song_count.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "songdata/card_files.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/file_seam.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WavFile;
using testing::WavHeader;
using testing::WriteBytes;

// `header` with the four bytes at `at` replaced by `tag`.
std::vector<uint8_t> Retagged(std::vector<uint8_t> header, size_t at, const char* tag) {
    std::copy(tag, tag + 4, header.begin() + static_cast<std::ptrdiff_t>(at));
    return header;
}

TEST(SoundProbe, LengthInTenthsOfASecond) {
    struct Case {
        std::vector<uint8_t> file;
        std::optional<uint64_t> length;
        SoundHeaderProblem problem = SoundHeaderProblem::None;
    };
    // 231 bytes of text, which gave a length of 10 when the tags were not checked.
    std::vector<uint8_t> text(231, 'a');
    text[28] = 0x17;
    const Case cases[] = {
        {WavFile(44100, 2, 1764000), 100},  // 10 s of 16-bit stereo
        {WavFile(44100, 1, 441000), 50},    // 5 s of 16-bit mono
        {WavHeader(300000000, 176400), 17006},
        {WavHeader(0xFFFFFFFF, 1), 42949672950u},
        // nothing is divided by 0
        {WavHeader(1764036, 0), std::nullopt, SoundHeaderProblem::NoBytesPerSecond},
        {WavHeader(1764036, 176400, 31), std::nullopt, SoundHeaderProblem::TooShort},
        {{}, std::nullopt, SoundHeaderProblem::TooShort},
        // Without both tags a file is no sound, whatever its bytes per second.
        {Retagged(WavHeader(1764036, 176400), 0, "ID3\x04"), std::nullopt,
         SoundHeaderProblem::NotRiffWave},
        {Retagged(WavHeader(1764036, 176400), 8, "AVI "), std::nullopt,
         SoundHeaderProblem::NotRiffWave},
        {Retagged(WavHeader(1764036, 176400), 0, "riff"), std::nullopt,
         SoundHeaderProblem::NotRiffWave},
        {Retagged(WavHeader(1764036, 176400), 0, "RIFX"), std::nullopt,
         SoundHeaderProblem::NotRiffWave},
        {text, std::nullopt, SoundHeaderProblem::NotRiffWave},
    };
    TempDir dir;
    const std::string path = dir.File("song.wav");
    for (const Case& c : cases) {
        WriteBytes(path, c.file);
        SoundHeaderProblem problem = SoundHeaderProblem::None;
        EXPECT_EQ(ProbeSoundFile(path, &problem), c.length) << c.file.size();
        EXPECT_EQ(problem, c.problem) << c.file.size();
    }
    SoundHeaderProblem problem = SoundHeaderProblem::TooShort;
    EXPECT_FALSE(ProbeSoundFile(dir.File("none.wav"), &problem));
    EXPECT_EQ(problem, SoundHeaderProblem::None);  // it did not open: the file layer says why
}

TEST(SongCount, WritesTheCountAfterAZeroByteAndReadsItBack) {
    TempDir dir;
    const std::string path = dir.File("SONG_NO.BIN");
    ASSERT_EQ(WriteSongCount(1, path), SongCountResult::Written);
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0x00, 0x01}));
    ASSERT_EQ(WriteSongCount(59, path), SongCountResult::Written);
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0x00, 0x3B}));
    EXPECT_EQ(ReadSongCount(path), 59);

    EXPECT_EQ(WriteSongCount(60, path), SongCountResult::OutOfRange);
    EXPECT_EQ(WriteSongCount(0, path), SongCountResult::OutOfRange);
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0x00, 0x3B}));  // left as it was

    FileFault fault(FileStep::Open, FileErrorKind::AccessDenied);
    ScopedFileFaults scope(fault);
    EXPECT_EQ(WriteSongCount(3, path), SongCountResult::OpenFailed);
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0x00, 0x3B}));
}

// Reading does not apply the limit of writing: 01 02 gives 258. A third byte is ignored, while a
// single byte gives no count.
TEST(SongCount, ReadsTheFirstTwoBytesHighByteFirst) {
    TempDir dir;
    const std::string path = dir.File("SONG_NO.BIN");
    WriteBytes(path, {0x01, 0x02, 0x03});
    EXPECT_EQ(ReadSongCount(path), 0x0102);
    WriteBytes(path, {0x05});
    EXPECT_FALSE(ReadSongCount(path));
    EXPECT_FALSE(ReadSongCount(dir.File("none.BIN")));
}

TEST(CardFiles, NamesBesideARecord) {
    const std::string sep(1, kPathSeparator);
    EXPECT_EQ(SongCountPathBeside("card" + sep + "SONG05.BIN"), "card" + sep + "SONG_NO.BIN");
    EXPECT_EQ(SoundCopyPathFor("card" + sep + "SONG05.BIN", true), "card" + sep + "SONG05.wav");
    // The dot in the folder name must not be taken for the start of an extension.
    EXPECT_EQ(SoundCopyPathFor("my.card" + sep + "SONG05", true), "my.card" + sep + "SONG05.wav");
    EXPECT_EQ(SoundCopyPathFor("card" + sep + "SONG_DATA.BIN", false),
              "card" + sep + "VELM_SONG.wav");
    EXPECT_EQ(JukeboxRecordName(1), "SONG01.BIN");
    EXPECT_EQ(JukeboxRecordName(59), "SONG59.BIN");
}

}  // namespace
}  // namespace utaba
