// The names of kept copies: found again when the card is mounted at another path, the copies
// of the older naming still read for the path they were made of, and the newest decided by the
// time a copy was made, whatever the clock's zone or summer time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "toolkit/full_path.h"
#include "toolkit/kept_copies.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using testing::TempDir;

// The tag of the older naming: FNV-1a over the bytes of the full path.
std::string OldTag(const std::string& path) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return text;
}

TEST(KeptCopyNames, AreFoundAgainWhenTheCardIsMountedElsewhere) {
    TempDir dir;
    const std::string folder = dir.File("app/backups");
    const std::string before = dir.File("media/alice/card/STARTUP.BIN");
    testing::WriteText(before, "image");
    testing::WriteText(dir.File("media/alice/other/STARTUP.BIN"), "other");
    ASSERT_TRUE(KeepCopy(before, folder));
    ASSERT_TRUE(KeepCopy(dir.File("media/alice/other/STARTUP.BIN"), folder));
    // The same card, now at another path.
    std::filesystem::create_directories(dir.path() / "mnt");
    std::filesystem::rename(dir.path() / "media/alice/card", dir.path() / "mnt/card");
    const std::string after = dir.File("mnt/card/STARTUP.BIN");

    const std::vector<KeptCopy> copies = KeptCopiesOf(folder, after);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(testing::ReadText(copies[0].path), "image");
    EXPECT_EQ(copies[0].fileName, "STARTUP.BIN");
    EXPECT_EQ(copies[0].madeOf, before);
    EXPECT_EQ(copies[0].size, 5u);
    EXPECT_TRUE(copies[0].time.ends_with(" UTC")) << copies[0].time;
    // Names of either case are one file on the card; another folder's file and another name
    // are not this file.
    EXPECT_EQ(KeptCopiesOf(folder, dir.File("mnt/CARD/startup.bin")).size(), 1u);
    EXPECT_EQ(KeptCopiesOf(folder, dir.File("mnt/other/STARTUP.BIN")).size(), 1u);
    EXPECT_TRUE(KeptCopiesOf(folder, dir.File("mnt/card/SONG_DATA.BIN")).empty());
    EXPECT_TRUE(KeptCopiesOf(folder, dir.File("mnt/blue/STARTUP.BIN")).empty());
    EXPECT_EQ(KeptCopiesOf(folder, "").size(), 2u);
}

TEST(KeptCopyNames, ThePlaceOnTheCardIsTheFolderAndNameBelowTheVolumesRoot) {
    TempDir dir;
    testing::WriteText(dir.File("cards/red/SONG01.wav"), "");
    struct Case {
        const char* what;
        std::string path;
        std::string place;
    };
    std::vector<Case> cases = {
        {"a file in a folder", dir.File("cards/red/SONG01.wav"), "RED/SONG01.WAV"},
        {"a file that is not there", dir.File("cards/blue/none/SONG_NO.BIN"), "NONE/SONG_NO.BIN"},
    };
#ifndef _WIN32
    // /proc is a volume of its own: below its root there is only "self/status".
    if (VolumeRootOf("/proc/self/status") == "/proc")
        cases.push_back({"a file near a volume's root", "/proc/self/status", "SELF/STATUS"});
    else
        ADD_FAILURE() << "no /proc volume to test with";
#else
    cases.push_back({"a file at a drive's root", "C:\\startup.bin", "STARTUP.BIN"});
#endif
    for (const Case& c : cases)
        EXPECT_EQ(PlaceOnCard(c.path), c.place) << c.what;
}

#ifndef _WIN32
// The walk up to the volume's root ends before the last two names, but a root that cuts into
// them is still found: a file right at a root keeps only its own name.
TEST(KeptCopyNames, ARootRightAboveTheFileIsFoundWhateverTheDepth) {
    TempDir dir;
    testing::WriteText(dir.File("a/b/c/d/SONG01.wav"), "");
    struct Case {
        std::string path;
        std::string place;
    };
    const Case cases[] = {
        {"/proc/cpuinfo", "CPUINFO"},        {"/proc/self/status", "SELF/STATUS"},
        {"/proc/no/such/file", "SUCH/FILE"}, {dir.File("a/b/c/d/SONG01.wav"), "D/SONG01.WAV"},
        {dir.File("a/b/c/d/"), "C/D"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceOnCard(c.path), c.place) << c.path;
}
#endif

TEST(KeptCopyNames, CopiesOfTheOldNamingBelongToTheirFullPath) {
    TempDir dir;
    const std::string folder = dir.File("app/backups");
    const std::string card = FullPathOf(dir.File("card/STARTUP.BIN"));
    const std::string old = "20261222-071502-123-" + OldTag(card) + "-STARTUP.BIN";
    testing::WriteText(dir.File("app/backups/" + old), "old image");
    testing::WriteText(
        JoinPath(folder, "20261222-071502-123-" + OldTag("/x/STARTUP.BIN") + "-STARTUP.BIN"),
        "another card's");

    const std::vector<KeptCopy> copies = KeptCopiesOf(folder, card);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(FileNameOf(copies[0].path), old);
    EXPECT_EQ(copies[0].fileName, "STARTUP.BIN");
    EXPECT_EQ(copies[0].madeOf, card);
    EXPECT_EQ(copies[0].size, 9u);
    EXPECT_EQ(CopiedFileName(old), "STARTUP.BIN");
    // A new copy of the same file is listed with it, newest first.
    testing::WriteText(card, "new image");
    ASSERT_TRUE(KeepCopy(card, folder));
    const std::vector<KeptCopy> both = KeptCopiesOf(folder, card);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(testing::ReadText(both[0].path), "new image");
    EXPECT_EQ(FileNameOf(both[1].path), old);
}

#ifndef _WIN32
std::vector<std::string> FileNames(const std::vector<KeptCopy>& copies) {
    std::vector<std::string> names;
    for (const KeptCopy& c : copies)
        names.push_back(FileNameOf(c.path));
    return names;
}

// Sets the clock's zone for the life of the object.
class ScopedZone {
  public:
    explicit ScopedZone(const char* zone) {
        const char* was = std::getenv("TZ");
        had_ = was != nullptr;
        if (was)
            was_ = was;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone() {
        if (had_)
            setenv("TZ", was_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    bool had_ = false;
    std::string was_;
};

// Central European time, with summer time from the last Sunday of March to the last of October.
constexpr const char* kCet = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(KeptCopyNames, AreMadeInUtcWhateverTheZone) {
    for (const char* zone : {kCet, "XYZ-14", "ABC+11"}) {
        SCOPED_TRACE(zone);
        ScopedZone scoped(zone);
        TempDir dir;
        const std::string card = dir.File("card/STARTUP.BIN");
        testing::WriteText(card, "image");
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        const std::string copy = KeepCopy(card, dir.File("backups")).value();
        EXPECT_EQ(FileNameOf(copy)[19], 'Z') << copy;
        const std::vector<KeptCopy> copies = KeptCopiesOf(dir.File("backups"), card);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_NEAR(static_cast<double>(copies[0].madeAt), static_cast<double>(now), 5000.0);
    }
}

// The newest copies are those made last, by the time of their names: across the night when
// summer time ends, and across copies of the old naming (local time) and the new one (UTC).
TEST(KeptCopyNames, TheNewestAreDecidedByTheTimeTheyWereMade) {
    ScopedZone zone(kCet);
    TempDir dir;
    const std::string folder = dir.File("backups");
    const std::string card = FullPathOf(dir.File("card/STARTUP.BIN"));
    const std::string tag = KeptCopySourceTag(card), old = OldTag(card);
    // In the order they were made. The old naming's local time is an hour or two ahead of
    // UTC; on 2026-10-25 the clocks went back from 03:00 CEST to 02:00 CET, so that 02:40 CEST
    // (00:40 UTC) is followed by 02:10 CET (01:10 UTC).
    const std::vector<std::string> order = {
        "20261025-013000-000-" + old + "-STARTUP.BIN",   // 01:30 CEST: 23:30 UTC the day before
        "20261025-000000-000Z-" + tag + "-STARTUP.BIN",  // 00:00 UTC
        "20261025-004000-000Z-" + tag + "-STARTUP.BIN",  // 00:40 UTC, 02:40 CEST
        "20261025-011000-000Z-" + tag + "-STARTUP.BIN",  // 01:10 UTC, 02:10 CET
        "20261222-071500-000-" + old + "-STARTUP.BIN",   // 07:15 CET: 06:15 UTC
        "20261222-063000-000Z-" + tag + "-STARTUP.BIN",  // 06:30 UTC
    };
    for (const std::string& name : order)
        testing::WriteText(dir.File("backups/" + name), name);
    std::vector<std::string> newestFirst(order.rbegin(), order.rend());
    EXPECT_EQ(FileNames(KeptCopiesOf(folder, card)), newestFirst);
    // Keeping two keeps the two made last, though an old name sorts after the newest.
    PruneKeptCopies(folder, 2, 1 << 20);
    EXPECT_EQ(FileNames(KeptCopiesOf(folder, card)),
              (std::vector<std::string>{order[5], order[4]}));
}
#endif

TEST(KeptCopyNames, ANoteGoesWithItsCopy) {
    TempDir dir;
    const std::string folder = dir.File("backups");
    const std::string card = dir.File("card/SONG_NO.BIN");
    for (int i = 0; i < 3; ++i) {
        testing::WriteText(card, std::to_string(i));
        ASSERT_TRUE(KeepCopy(card, folder));
    }
    // A note whose copy was never made (a run killed between the two).
    const std::string orphan = "20260101-000000-000Z-0123abcd.from";
    testing::WriteText(JoinPath(folder, orphan), "/somewhere/SONG_NO.BIN\n");
    EXPECT_TRUE(IsKeptCopyNoteName(orphan));
    EXPECT_FALSE(CopiedFileName(orphan));
    PruneKeptCopies(folder, 1, 1 << 20);
    const std::vector<std::string> left = testing::ListFiles(folder);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(IsKeptCopyNoteName(left[0]) != IsKeptCopyNoteName(left[1]));
    EXPECT_EQ(KeptCopiesOf(folder, card).at(0).madeOf, card);
}

}  // namespace
}  // namespace utaba
