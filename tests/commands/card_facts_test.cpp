// What inspect finds on a card: the facts of each record and its sound, and what does not fit.
#include <gtest/gtest.h>

#include "commands/card_facts.h"
#include "support/command_story.h"
#include "toolkit/file.h"

namespace utaba {
namespace {

using testing::Bytes;
using testing::Encoded;
using testing::kOneSecond;
using testing::kSong;
using testing::WriteBytes;

class CardFactsOfACard : public testing::CommandStory {};

TEST_F(CardFactsOfACard, InspectionWarnsOfWhatDoesNotFit) {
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
