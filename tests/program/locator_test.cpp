// The dispatch locator over main program images made by the builders, in memory and on files.
#include "program/locator.h"

#include <gtest/gtest.h>

#include "support/program_builders.h"
#include "toolkit/file.h"
#include "toolkit/file_seam.h"

namespace utaba {
namespace {

using testing::Bytes;
using testing::MainImageBuilder;
using testing::StandardMainImage;

// Checks that the dispatch search gives the right operand position, old address and room on images
// whose outcome is known in advance. Locate runs one search in memory, returns the position and
// leaves the full result in `site`, which a test must read before its next call overwrites it. The
// fixture's tests go from matching the number through following the handler to working out the
// room. The last two tests work without the fixture: one repeats the search on an opened file with
// failing reads, the other counts the bytes read.
class Locator : public ::testing::Test {
  protected:
    // Locates `number` in `image` held in memory; R, or 0 when nothing is found. The image is
    // checked to be unchanged and `site` holds what was found.
    int32_t Locate(const Bytes& image, int32_t number) {
        MemoryByteFile file(image);
        std::optional<DispatchSite> found = LocateDispatch(file, number);
        EXPECT_EQ(file.bytes(), image) << "the locator never writes";
        // A miss stores a default site, so nothing from an earlier call is left to be taken for a
        // result.
        site = found.value_or(DispatchSite{});
        return site.operandOffset;
    }

    DispatchSite site;
};

TEST_F(Locator, NumberBytesMustMatchExactly) {
    // 30 is 1E 00; 286 is 1E 01.
    const Bytes for30 = StandardMainImage(30).bytes();
    const Bytes for286 = StandardMainImage(286).bytes();
    EXPECT_EQ(Locate(for30, 30), testing::kStdR);
    EXPECT_EQ(Locate(for286, 286), testing::kStdR);
    // Both numbers have the low byte 1E, so a search that compared only that byte would find each
    // number in the other's image.
    EXPECT_EQ(Locate(for30, 286), 0);
    EXPECT_EQ(Locate(for286, 30), 0);
}

constexpr int32_t t = 0x1000, h = 0x1800, a = 0x2000;

TEST_F(Locator, HandlerShapes) {
    struct Case {
        const char* name;
        std::function<void(MainImageBuilder&)> handler;
        int32_t r;
    };
    // A handler resolves where 82 stands ten bytes in, and R is the byte after it. Behind the
    // eleven-byte prefix the same test starts again at T+11, so 82 stands at T+21 and R is T+22,
    // here 0x1016.
    const Case cases[] = {
        {"82 at T+10", [](MainImageBuilder& m) { m.DirectHandler(t, a); }, t + 11},
        {"81 at T+11 followed", [](MainImageBuilder& m) { m.JumpHandler(t, h, a); }, h + 11},
        {"prefix CC then 81", [](MainImageBuilder& m) { m.PrefixedHandler(t, 0xCC, h, a); },
         h + 11},
        {"prefix CD, no jump: goes on at T+11",
         [](MainImageBuilder& m) { m.PrefixedHandler(t, 0xCD, std::nullopt, a); }, t + 22},
        {"prefix, its jump, then a second jump",
         [](MainImageBuilder& m) {
             // Clearing the 82 at h + 10 makes the search take the second jump, to 0x1900. The
             // prefix's own jump does not use up the one jump allowed after it.
             m.PrefixedHandler(t, 0xCC, h, a).Fill(h + 10, 1, 0x00).JumpHandler(h, 0x1900, a);
         },
         0x1900 + 11},
        {"prefix CB is no prefix",
         [](MainImageBuilder& m) { m.PrefixedHandler(t, 0xCB, std::nullopt, a); }, 0},
        {"two jumps without prefix are not followed",
         [](MainImageBuilder& m) {
             // Here the one jump allowed is spent on reaching h. With no 82 at h + 10 the search
             // gives up, although 0x1900 would resolve.
             m.JumpHandler(t, h, a).Fill(h + 10, 1, 0x00).JumpHandler(h, 0x1900, a);
         },
         0},
        {"jump address outside the bytes read",
         [](MainImageBuilder& m) {
             m.Put(t + 11, {0x81}).Put(t + 12, testing::Le32Bytes(0x7FFFFFF0));
         },
         0},
        {"negative handler address",
         [](MainImageBuilder& m) { m.Put(t + 11, {0x81}).Put(t + 12, testing::Le32Bytes(-1000)); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainImageBuilder image(testing::kStdMainLength);
        image.Dispatch(testing::kStdDispatchAt, 5, t);
        c.handler(image);
        EXPECT_EQ(Locate(image.bytes(), 5), c.r);
        if (c.r) {
            EXPECT_EQ(site.oldAddress, a);
        }
    }
}

// The dispatch code that led to the program: the pattern with its handler address, then each
// stretch of handler code from where the search entered it through the last byte it read
// there (the bytes it stepped over included); R's four bytes close the last one.
TEST_F(Locator, RecordsTheDispatchCodeItFollowed) {
    using S = ImageStretch;
    constexpr uint32_t i = testing::kStdDispatchAt;
    const S pattern{i - 7, i + 3};
    struct Case {
        const char* name;
        std::function<void(MainImageBuilder&)> handler;
        std::vector<S> handlerCode;
    };
    const Case cases[] = {
        {"82 at T+10", [](MainImageBuilder& m) { m.DirectHandler(t, a); }, {{t, t + 14}}},
        {"81 at T+11 followed",
         [](MainImageBuilder& m) { m.JumpHandler(t, h, a); },
         {{t, t + 15}, {h, h + 14}}},
        {"prefix CC then 81",
         [](MainImageBuilder& m) { m.PrefixedHandler(t, 0xCC, h, a); },
         {{t, t + 15}, {h, h + 14}}},
        {"prefix CD, no jump: the code after the prefix",
         [](MainImageBuilder& m) { m.PrefixedHandler(t, 0xCD, std::nullopt, a); },
         {{t, t + 11}, {t + 11, t + 25}}},
        {"prefix, its jump, then a second jump",
         [](MainImageBuilder& m) {
             m.PrefixedHandler(t, 0xCC, h, a).Fill(h + 10, 1, 0x00).JumpHandler(h, 0x1900, a);
         },
         {{t, t + 15}, {h, h + 15}, {0x1900, 0x1900 + 14}}},
        {"a handler that jumps back into its own code",
         [](MainImageBuilder& m) { m.JumpHandler(t, t - 5, a); },
         {{t, t + 15}, {t - 5, t + 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainImageBuilder image(testing::kStdMainLength);
        image.Dispatch(i, 5, t);
        c.handler(image);
        ASSERT_NE(Locate(image.bytes(), 5), 0);
        std::vector<S> expected{pattern};
        expected.insert(expected.end(), c.handlerCode.begin(), c.handlerCode.end());
        EXPECT_EQ(std::vector<S>(site.code.stretches, site.code.stretches + site.code.count),
                  expected);
        const S& last = expected.back();
        EXPECT_EQ(last.last, site.operandOffset + 3) << "R's four bytes close the last stretch";
    }
}

// Whether a write touches the dispatch code: any byte of any stretch, first and last bytes
// included.
TEST(DispatchCode, CoversAnyByteOfAnyStretch) {
    DispatchCode code;
    code.stretches[0] = {100, 110};
    code.stretches[1] = {-3, 4};
    code.count = 2;
    const struct {
        uint64_t offset, length;
        bool covers;
    } cases[] = {
        {90, 10, false}, {90, 11, true},  {110, 5, true},
        {111, 5, false}, {0, 1, true},    {5, 95, false},
        {5, 96, true},   {104, 0, false}, {UINT64_MAX - 2, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset << " +" << c.length);
        EXPECT_EQ(code.Covers(c.offset, c.length), c.covers);
    }
}

TEST_F(Locator, FirstResolvingPatternWins) {
    constexpr uint32_t low = 0x28010, high = 0x2F000;
    // Both resolve: the lower one.
    MainImageBuilder both(testing::kStdMainLength + 0x8000);
    both.Dispatch(low, 7, 0x1000).DirectHandler(0x1000, 0x3000);
    both.Dispatch(high, 7, 0x1100).DirectHandler(0x1100, 0x3100);
    EXPECT_EQ(Locate(both.bytes(), 7), 0x1000 + 11);
    // The lower one leads nowhere: it is passed over.
    MainImageBuilder dead = both;
    // The lower pattern still matches, but its handler no longer resolves. The search must then go
    // on to the next match instead of returning 0.
    dead.Fill(0x1000 + 10, 1, 0x00);
    EXPECT_EQ(Locate(dead.bytes(), 7), 0x1100 + 11);
    EXPECT_EQ(site.oldAddress, 0x3100);
    // Neither resolves.
    dead.Fill(0x1100 + 10, 1, 0x00);
    EXPECT_EQ(Locate(dead.bytes(), 7), 0);
}

TEST_F(Locator, SearchWindowBounds) {
    struct Case {
        uint32_t i;
        size_t length;
        bool found;
    };
    // A match counts only if all four bytes of T, which start at i, have been read. At 0x2FFF0
    // they end at 0x2FFF3, inside the window; at 0x2FFFF they would end at 0x30002, past it,
    // although the file goes on.
    const Case cases[] = {
        {0x28000, 0x28000 + 4, true},   // the first position, exactly read
        {0x28000, 0x28000 + 3, false},  // shorter than 0x28000 + 4
        {0x27FFF, 0x29000, false},      // before the window
        {0x2FFFF, 0x30100, false},      // the last position: T runs past the 0x30000 read
        {0x2FFF0, 0x30100, true},      {0x30000, 0x30100, false},  // past the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.i << " " << c.length);
        MainImageBuilder image(c.length);
        image.Dispatch(c.i, 9, 0x1000).DirectHandler(0x1000, 0x2000);
        // Sets the exact length again whatever the builder wrote, since a single byte decides:
        // with 0x28003 bytes the last byte of T is missing.
        image.bytes().resize(c.length);
        EXPECT_EQ(Locate(image.bytes(), 9), c.found ? 0x1000 + 11 : 0);
    }
}

TEST_F(Locator, RoomFromHeaderWhateverByteStandsAtA) {
    MainImageBuilder image = StandardMainImage(23);
    image.Header(testing::kStdProgramAt, 200).Fill(testing::kStdProgramAt, 1, 0x00);
    EXPECT_EQ(Locate(image.bytes(), 23), testing::kStdR);
    EXPECT_EQ(site.oldAddress, testing::kStdProgramAt);
    EXPECT_EQ(site.oldRoom, 200);
    EXPECT_FALSE(site.roomMeasured);
}

// Without a header the room is the distance from A to the end found by walking the program, less
// 9. In these cases an 83 ends the walk only once a forward jump has been seen and its target
// reached. Otherwise the walk stops at the end of the file or 0x30000 bytes after A.
TEST_F(Locator, MeasuredRoom) {
    struct Case {
        const char* name;
        int32_t a;
        std::function<void(MainImageBuilder&)> program;
        size_t length;
        int32_t room;
    };
    const Case cases[] = {
        {"jump forward, 83, C5, jump back: ends at 16", 1000,
         [](MainImageBuilder& m) {
             // E0 jumps forward to 0x3F3 = 1011, so the 83 at 1005 is not yet the end. The 81 at
             // 1011 jumps back to 0x3E8 = 1000 and takes five bytes, which puts the end at 1016
             // and the room at 16 - 9 = 7.
             m.Put(1000, {0xE0, 0xF3, 0x03, 0, 0, 0x83, 0xC5, 0, 0, 0, 0, 0x81, 0xE8, 0x03, 0, 0});
         },
         testing::kStdMainLength, 7},
        {"built room", 0x2000, [](MainImageBuilder& m) { m.MeasuredProgram(0x2000, 40); },
         testing::kStdMainLength, 40},
        {"82 does not count", 0x2000,
         [](MainImageBuilder& m) {
             m.Put(0x2000, {0x82, 0x00, 0x30, 0, 0, 0x83, 0x83});
         },
         testing::kStdMainLength, int32_t(testing::kStdMainLength) - 0x2000 - 9},
        {"jumps back only: to the end of the file", 0x2000,
         [](MainImageBuilder& m) {
             // The first jump leads to itself and the second back to 0x1000. With no forward jump
             // before them, the two 83 bytes do not end the walk.
             m.Put(0x2000, {0x81, 0x00, 0x20, 0, 0, 0x81, 0x00, 0x10, 0, 0, 0x83, 0x83});
         },
         testing::kStdMainLength, int32_t(testing::kStdMainLength) - 0x2000 - 9},
        {"no end: a window's worth read", 0x2000, [](MainImageBuilder&) {}, 0x40000, 0x30000 - 9},
        {"a jump cut off by the end of the file ends the walk", 0x2000,
         [](MainImageBuilder& m) {
             m.Put(testing::kStdMainLength - 3, {0x81, 0x83, 0x83});
         },
         testing::kStdMainLength, int32_t(testing::kStdMainLength) - 0x2000 - 9},
        {"an instruction across the window's end, the end behind it", 0x2000,
         [](MainImageBuilder& m) {
             // The target 0x30100 keeps the program open beyond the window. The six bytes at
             // 0x2FFFE run to 0x30003, so the walk must join bytes of the window with bytes read
             // later. The 83 at 0x30200 then puts the end at 0x30201.
             m.Put(0x2000, {0xE0}).Put(0x2001, testing::Le32Bytes(0x30100));
             m.Put(0x2FFFE, {0x90, 0, 0, 0, 0, 4}).Put(0x30200, {0x83});
         },
         0x40000, 0x30201 - 0x2000 - 9},
        {"the window holds the whole file, the program runs to its end", 0x28F00,
         [](MainImageBuilder& m) {
             m.Put(0x28F00, {0xE0, 0x00, 0x00, 0x03, 0x00});
         },
         testing::kStdMainLength, int32_t(testing::kStdMainLength) - 0x28F00 - 9},
        {"A at the end of the file", int32_t(testing::kStdMainLength), [](MainImageBuilder&) {},
         testing::kStdMainLength, -9},
        {"A far past the end", 0x7FFFFFFF, [](MainImageBuilder&) {}, testing::kStdMainLength, -9},
        {"A negative", -5, [](MainImageBuilder&) {}, testing::kStdMainLength, -9},
        {"A = -1: no header is read at 0", -1,
         [](MainImageBuilder& m) { m.Put(0, testing::Le32Bytes(8)); }, testing::kStdMainLength, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainImageBuilder image = StandardMainImage(23, c.a, c.length);
        c.program(image);
        EXPECT_EQ(Locate(image.bytes(), 23), testing::kStdR);
        EXPECT_EQ(site.oldAddress, c.a);
        // An A outside the file leaves nothing to walk, and the room is 0 - 9 = -9, not raised to
        // zero.
        EXPECT_EQ(site.oldRoom, c.room);
        EXPECT_TRUE(site.roomMeasured);
    }
}

// Over a file the locator reads what it reads in memory, and a failed read throws: the window,
// then what the window does not hold (a header behind it, or the rest of a program that runs
// past it).
TEST(LocatorOnAFile, FindsTheSameAndThrowsOnAReadError) {
    testing::SpliceScene scene;
    const struct {
        const char* name;
        Bytes image;
        int32_t room;
    } images[] = {
        {"measured inside the window",
         StandardMainImage(23).MeasuredProgram(testing::kStdProgramAt, 40).bytes(), 40},
        {"header behind the window",
         StandardMainImage(23, 0x30010, 0x30100).Header(0x30010, 40).bytes(), 40},
        {"measured past the window", StandardMainImage(23, 0x2000, 0x40000).bytes(), 0x30000 - 9},
    };
    for (const auto& c : images) {
        scene.WriteMain(c.image);
        for (int failing : {0, 1, 2}) {  // none, the window, the read after it
            SCOPED_TRACE(::testing::Message() << c.name << ", failing read " << failing);
            // Built anew for each run, so its count of reads starts afresh. The 99 is more reads
            // than a run makes, which leaves run 0 without a failure.
            FileFault fault(FileStep::Read, FileErrorKind::HardIO, failing ? failing : 99,
                            "STARTUP.BIN");
            ScopedFileFaults scope(fault);
            CFile file;
            ASSERT_TRUE(file.Open(scene.mainPath, CFile::Mode::Read));
            OpenedByteFile bytes(file);
            LocatorBuffer buffer;
            if (failing == 1) {
                EXPECT_THROW(ReadDispatchWindow(bytes, buffer), FileError);
                continue;
            }
            const uint32_t size = ReadDispatchWindow(bytes, buffer);
            if (failing == 2) {
                // Size stands in for needing a second read. This holds because both large images
                // have a header or a program that reaches behind the window; a large image
                // measured inside it would break the assumption.
                const bool readsMore = c.image.size() > kDispatchWindowSize;
                if (readsMore)
                    EXPECT_THROW(LocateDispatch(bytes, buffer, size, 23), FileError);
                else
                    EXPECT_TRUE(LocateDispatch(bytes, buffer, size, 23));
                // Shows that the small image made no second read, not that a failure went
                // unnoticed.
                EXPECT_EQ(fault.Fired(), readsMore);
                continue;
            }
            std::optional<DispatchSite> site = LocateDispatch(bytes, buffer, size, 23);
            ASSERT_TRUE(site);
            EXPECT_EQ(site->operandOffset, testing::kStdR);
            EXPECT_EQ(site->oldRoom, c.room);
            file.Close();
            EXPECT_EQ(scene.Main(), c.image);
        }
    }
}

// Counts the bytes that reads of an image in memory give.
class CountingFile : public MemoryByteFile {
  public:
    using MemoryByteFile::MemoryByteFile;
    size_t Read(void* buffer, size_t count) override {
        // Adds what the read gave, not what was asked for, so a file shorter than the window
        // counts with its own length.
        const size_t n = MemoryByteFile::Read(buffer, count);
        bytesRead += n;
        return n;
    }
    size_t bytesRead = 0;
};

TEST(LocatorReads, NoByteTwice) {
    // The window, and past it only what the header test or the measuring walk needs and the
    // window does not hold.
    const struct {
        const char* name;
        Bytes image;
        // An exact total, so a byte read twice fails the test. The endless program at 0x2000 is
        // walked for 0x30000 bytes, to 0x32000, which is 0x2000 past the window. The program at
        // 0x30010 costs 8 bytes for the header test and 0xFFF0 up to the end of the file, although
        // its room is only 40.
        size_t bytes;
    } cases[] = {
        {"measured, ends inside the window",
         StandardMainImage(23, 0x2000, 0x40000).MeasuredProgram(0x2000, 500).bytes(),
         kDispatchWindowSize},
        {"header inside the window",
         StandardMainImage(23, 0x2000, 0x40000).Header(0x2000, 500).bytes(), kDispatchWindowSize},
        {"measured, runs past the window", StandardMainImage(23, 0x2000, 0x40000).bytes(),
         kDispatchWindowSize + 0x2000},
        {"the window is the whole file", StandardMainImage(23).bytes(), testing::kStdMainLength},
        {"header behind the window",
         StandardMainImage(23, 0x30010, 0x40000).Header(0x30010, 40).bytes(),
         kDispatchWindowSize + 8},
        {"measured behind the window",
         StandardMainImage(23, 0x30010, 0x40000).MeasuredProgram(0x30010, 40).bytes(),
         kDispatchWindowSize + 8 + (0x40000 - 0x30010)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingFile file(c.image);
        std::optional<DispatchSite> site = LocateDispatch(file, 23);
        ASSERT_TRUE(site);
        EXPECT_EQ(site->operandOffset, testing::kStdR);
        EXPECT_EQ(file.bytesRead, c.bytes);
    }
}

}  // namespace
}  // namespace utaba
