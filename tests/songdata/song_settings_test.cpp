// The song settings record and the eye-colour palette, on real files.
#include "songdata/song_settings.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "toolkit/file_seam.h"

namespace utaba {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using Bytes = std::vector<uint8_t>;

// Copies the encoded record into a vector, so that tests can resize it and compare it with a
// file's bytes.
Bytes Encoded(const SongSettings& s) {
    auto a = EncodeSongSettings(s);
    return Bytes(a.begin(), a.end());
}

TEST(SongSettingsRecord, IsSixteenLittleEndianBytes) {
    // Seven 16-bit fields fill 14 bytes and two zero bytes complete the record. The low byte comes
    // first: 1234 is 0x04D2, stored as D2 04.
    EXPECT_EQ(Encoded({50, 1234, 30, 30, 175, 70, 0}),
              (Bytes{0x32, 0x00, 0xD2, 0x04, 0x1E, 0x00, 0x1E, 0x00, 0xAF, 0x00, 0x46, 0x00, 0x00,
                     0x00, 0x00, 0x00}));
}

TEST(SongSettingsRecord, ReadTakesTheFirstSixteenBytesAndIgnoresTheHighColourBytes) {
    TempDir dir;
    const std::string path = dir.File("SONG_DATA.BIN");
    Bytes bytes = Encoded({7, 8, 9, 40, 1, 2, 3});
    // The colours sit in bytes 8, 10 and 12. Their high bytes and the last two bytes are spoiled
    // here, and the colours must still read as 1, 2 and 3.
    for (size_t i : {9u, 11u, 13u, 14u, 15u})
        bytes[i] = 0xA5;
    bytes.resize(40, 0x77);
    WriteBytes(path, bytes);
    EXPECT_EQ(ReadSongSettings(path), (SongSettings{7, 8, 9, 40, 1, 2, 3}));

    // 15 bytes is one short of a record, so it is refused just like an empty or a missing file.
    for (size_t size : {0u, 15u}) {
        WriteBytes(path, Bytes(size, 0x11));
        EXPECT_FALSE(ReadSongSettings(path)) << size;
    }
    EXPECT_FALSE(ReadSongSettings(dir.File("none.BIN")));
}

TEST(SongSettingsRecord, WriteReplacesTheFileWithTheRecord) {
    TempDir dir;
    const std::string path = dir.File("SONG05.BIN");
    // Longer than a record, so a write that left the old tail in place would fail the comparison.
    WriteBytes(path, Bytes(100, 0xEE));
    ASSERT_TRUE(WriteSongSettings(path, {1, 2, 3, 25, 10, 20, 30}));
    EXPECT_EQ(ReadBytes(path), Encoded({1, 2, 3, 25, 10, 20, 30}));

    FileFault fault(FileStep::Open, FileErrorKind::AccessDenied);
    ScopedFileFaults scope(fault);
    // When the open is refused, the write reports failure and the earlier record stays intact.
    EXPECT_FALSE(WriteSongSettings(path, {}));
    EXPECT_EQ(ReadBytes(path), Encoded({1, 2, 3, 25, 10, 20, 30}));
}

TEST(SongSettingsRecord, StoredTempoZeroReadsAsThirty) {
    EXPECT_EQ(TempoOnReading(0), 30);
    EXPECT_EQ(TempoOnReading(25), 25);
}

TEST(EyePalette, NamesAndColours) {
    EXPECT_EQ(PaletteEntryOf(MakeColour(175, 70, 0)), 1);
    EXPECT_EQ(PaletteEntryOf(MakeColour(255, 255, 255)), 8);
    // A colour that matches no palette entry maps to the catch-all entry, whereas an unknown name
    // yields no colour.
    EXPECT_EQ(PaletteEntryOf(MakeColour(1, 2, 3)), kOtherColourEntry);
    EXPECT_EQ(PaletteColourNamed("白"), MakeColour(255, 255, 255));
    EXPECT_EQ(PaletteColourNamed("黒"), MakeColour(0, 0, 0));
    EXPECT_FALSE(PaletteColourNamed("他"));
    EXPECT_FALSE(PaletteColourNamed("white"));
}

}  // namespace
}  // namespace utaba
