// A kept copy put back in the place of the file it copies, and the list it is chosen from.
#include <gtest/gtest.h>

#include "commands/restore_command.h"
#include "res/messages.h"
#include "support/command_story.h"
#include "toolkit/kept_copies.h"

namespace utaba {
namespace {

using namespace res;
using testing::Bytes;
using testing::ReadBytes;
using testing::WriteBytes;

class RestoreCommand : public testing::CommandStory {};

TEST_F(RestoreCommand, ARestorePutsTheCopyBackAndKeepsWhatItReplaced) {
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

}  // namespace
}  // namespace utaba
