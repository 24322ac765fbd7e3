// The song program loader and the splice writer, over main images in memory and on real files.
#include "program/splice.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "program/locator.h"
#include "support/fixture_bytes.h"
#include "support/program_builders.h"
#include "toolkit/file.h"
#include "toolkit/file_seam.h"

namespace utaba {
namespace {

using testing::Bytes;
using testing::GetLe32;
using testing::Header;
using testing::Le32Bytes;
using testing::MainImageBuilder;
using testing::PutLe32;
using testing::StandardMainImage;
using testing::With;

constexpr int32_t kA = testing::kStdProgramAt;
constexpr int32_t kR = testing::kStdR;

// A song program of `length` bytes (at least 25) with operands of every kind: a jump into the
// program (offset 1), "no address" (offset 6), an address in the main image (offset 11), data
// (offset 16) and -2 (offset 21); then 0x83 bytes.
Bytes SongProgram(size_t length) {
    Bytes song =
        testing::ProgramBuilder().Jump(10).Start(-1).Branch(0x28000).Data(0xC4, 7).Jump(-2).bytes();
    song.resize(length, 0x83);
    return song;
}

// The song program as it must stand in the main image when its first byte is at `base`.
Bytes Moved(const Bytes& song, int32_t base) {
    return testing::Moved(song, base, {1, 21});
}

// What the file must hold after `song` was appended to `image`.
Bytes Appended(const Bytes& image, const Bytes& song) {
    return testing::Appended(image, song, kR, {1, 21});
}

// A question as the decider saw it.
struct Asked {
    SpliceQuestion question;
    int32_t length;
    int32_t room;
    bool operator==(const Asked&) const = default;
};

class Splice : public ::testing::Test {
  protected:
    // Loads `song` and splices it over `image` (in memory) at number 23 with `answers` to the
    // questions. The outcome; `after` holds the bytes, `asked` the questions. The program
    // image is checked to be back as loaded.
    SpliceWriteResult Run(const Bytes& image, const Bytes& song,
                          std::vector<SpliceAnswer> answers = {}) {
        scene.Load(song);
        MemoryByteFile main(image);
        std::optional<DispatchSite> site = LocateDispatch(main, 23);
        EXPECT_TRUE(site);
        asked.clear();
        std::deque<SpliceAnswer> queue(answers.begin(), answers.end());
        auto decide = [&](SpliceQuestion q, int32_t length, int32_t room) {
            asked.push_back({q, length, room});
            EXPECT_FALSE(queue.empty()) << "an unexpected question";
            SpliceAnswer a = queue.empty() ? SpliceAnswer::Cancel : queue.front();
            if (!queue.empty())
                queue.pop_front();
            return a;
        };
        SpliceWriteResult outcome =
            SpliceSongProgram(main, scene.program, *site, decide, {}, &plan);
        EXPECT_TRUE(queue.empty()) << "a question was not asked";
        EXPECT_EQ(scene.Loaded(), song) << "the program image is kept as loaded";
        after = main.bytes();
        return outcome;
    }

    testing::SpliceScene scene;
    std::vector<Asked> asked;
    Bytes after;
    SplicePlan plan;
};

// A song program is taken whole or not at all: past the buffer's 10000 bytes only zero padding
// may follow. A file that is not taken leaves the program as it was loaded before.
TEST_F(Splice, LoadTakesTheWholeProgramOrNothing) {
    auto bytes = [](size_t length, size_t nonZeroUpTo) {
        Bytes b(length, 0);
        for (size_t k = 0; k < std::min(length, nonZeroUpTo); ++k)
            b[k] = static_cast<uint8_t>(k * 7 + 1);
        return b;
    };
    const Bytes before{0x81, 0x05, 0, 0, 0, 0x83};
    struct Case {
        const char* name;
        std::optional<Bytes> file;    // nothing: no file
        std::optional<size_t> taken;  // the length taken; nothing: refused
        SongProgramProblem problem;
    };
    using P = SongProgramProblem;
    const Case cases[] = {
        {"6 bytes", before, 6, P::None},
        {"exactly the buffer", bytes(10000, 10000), 10000, P::None},
        {"padded with zeros past the buffer", bytes(12000, 10000), 10000, P::None},
        {"padded with 100 000 zeros", bytes(110000, 10000), 10000, P::None},
        {"12000 bytes of program", bytes(12000, 12000), std::nullopt, P::TooLong},
        {"one byte past the buffer", bytes(10001, 10001), std::nullopt, P::TooLong},
        {"a byte far behind the padding", With(bytes(70000, 10000), 69999, {1}), std::nullopt,
         P::TooLong},
        {"empty", Bytes{}, std::nullopt, P::Empty},
        {"missing", std::nullopt, std::nullopt, P::CannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.WriteSong(before);
        ASSERT_TRUE(LoadSongProgram(scene.songPath, scene.program));
        const uint8_t* buffer = scene.program.programImage.get();
        std::filesystem::remove(scene.songPath);
        if (c.file)
            scene.WriteSong(*c.file);
        SongProgramProblem problem = P::None;
        EXPECT_EQ(static_cast<bool>(LoadSongProgram(scene.songPath, scene.program, &problem)),
                  c.taken.has_value());
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(scene.program.programImage.get(), buffer) << "the buffer is reused";
        if (c.taken)
            EXPECT_EQ(scene.Loaded(), Bytes(c.file->begin(), c.file->begin() + *c.taken));
        else
            EXPECT_EQ(scene.Loaded(), before);
    }
}

TEST(SpliceDecision, WhoseChoiceItIs) {
    struct Case {
        const char* name;
        int32_t length;
        DispatchSite site;
        std::optional<SpliceAnswer> answer;  // nothing: no question may be asked
        std::optional<SpliceQuestion> question;
        std::optional<Placement> placement;
        int32_t roomAfter;
        bool measuredAfter;
    };
    using A = SpliceAnswer;
    using Q = SpliceQuestion;
    using P = Placement;
    const Case cases[] = {
        {"fits behind a header", 100, {11, 0x2000, 200, false, {}}, {}, {}, P::InPlace, 200, false},
        {"fits exactly", 200, {11, 0x2000, 200, false, {}}, {}, {}, P::InPlace, 200, false},
        {"header too small, OK",
         100,
         {11, 0x2000, 99, false, {}},
         A::Append,
         Q::DoesNotFit,
         P::Appended,
         99,
         false},
        {"header too small, Cancel",
         100,
         {11, 0x2000, 99, false, {}},
         A::Cancel,
         Q::DoesNotFit,
         {},
         99,
         false},
        {"Overwrite is no answer to 112",
         100,
         {11, 0x2000, 99, false, {}},
         A::Overwrite,
         Q::DoesNotFit,
         {},
         99,
         false},
        {"measured, Yes",
         5,
         {11, 1000, 7, true, {}},
         A::Overwrite,
         Q::OverwriteOrAppend,
         P::InPlaceNewHeader,
         7,
         true},
        {"measured, No",
         5,
         {11, 1000, 7, true, {}},
         A::Append,
         Q::OverwriteOrAppend,
         P::Appended,
         0,
         false},
        {"measured, No, empty program",
         0,
         {11, 1000, 7, true, {}},
         A::Append,
         Q::OverwriteOrAppend,
         P::InPlace,
         0,
         false},
        {"measured, Cancel",
         5,
         {11, 1000, 7, true, {}},
         A::Cancel,
         Q::OverwriteOrAppend,
         {},
         7,
         true},
        {"measured too small",
         31,
         {11, 1000, 30, true, {}},
         A::Append,
         Q::DoesNotFit,
         P::Appended,
         30,
         true},
        {"room -9", 0, {11, 0x7FFFFF00, -9, true, {}}, A::Cancel, Q::DoesNotFit, {}, -9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchSite site = c.site;
        std::vector<Asked> asked;
        auto decide = [&](Q q, int32_t length, int32_t room) {
            asked.push_back({q, length, room});
            return c.answer.value_or(A::Cancel);
        };
        EXPECT_EQ(DecidePlacement(c.length, site, decide), c.placement);
        if (c.question) {
            EXPECT_EQ(asked, (std::vector<Asked>{{*c.question, c.length, c.site.oldRoom}}));
        } else {
            EXPECT_TRUE(asked.empty());
        }
        EXPECT_EQ(site.oldRoom, c.roomAfter);
        EXPECT_EQ(site.roomMeasured, c.measuredAfter);
    }
}

TEST_F(Splice, FitsBehindHeaderWithoutQuestion) {
    const Bytes image = StandardMainImage(23).Header(kA, 200).Fill(kA + 9, 300, 0xEE).bytes();
    const Bytes song = SongProgram(100);
    EXPECT_EQ(Run(image, song), SpliceWriteResult::Written);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(after, With(image, kA + 9, Moved(song, kA + 9)));
    EXPECT_EQ(plan.placement, Placement::InPlace);
}

TEST_F(Splice, DoesNotFitAppendsAfterOkAndChangesNothingAfterCancel) {
    const Bytes image = StandardMainImage(23).Header(kA, 99).bytes();
    const Bytes song = SongProgram(100);
    EXPECT_EQ(Run(image, song, {SpliceAnswer::Cancel}), SpliceWriteResult::Cancelled);
    EXPECT_EQ(after, image);
    EXPECT_EQ(asked, (std::vector<Asked>{{SpliceQuestion::DoesNotFit, 100, 99}}));

    EXPECT_EQ(Run(image, song, {SpliceAnswer::Append}), SpliceWriteResult::Written);
    EXPECT_EQ(after, Appended(image, song));
    EXPECT_EQ(plan.room, 356);
}

TEST_F(Splice, AppendedProgramBytesAndTheirOrder) {
    const Bytes image = StandardMainImage(23).bytes();  // zero bytes: measured to the end
    const auto e = static_cast<int32_t>(image.size());
    EXPECT_EQ(Run(image, {0x81, 0x05, 0, 0, 0, 0x83}, {SpliceAnswer::Append}),
              SpliceWriteResult::Written);
    EXPECT_EQ(asked.size(), 1u);
    Bytes expected = With(image, kR, Le32Bytes(e));
    Bytes tail{0x81};
    for (const Bytes& part :
         {Le32Bytes(e + 9), Bytes{0x06, 0x01, 0, 0}, Bytes{0x81}, Le32Bytes(e + 14), Bytes{0x83}})
        tail.insert(tail.end(), part.begin(), part.end());
    tail.resize(tail.size() + 256, 0);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(after.size(), image.size() + 271);
    EXPECT_EQ(after, expected);
    // The new program first, the dispatch operand last.
    ASSERT_EQ(plan.writes.size(), 2u);
    EXPECT_EQ(plan.writes[0].offset, static_cast<uint64_t>(e));
    EXPECT_EQ(plan.writes[0].bytes, tail);
    EXPECT_EQ(plan.writes[1].offset, static_cast<uint64_t>(kR));
    EXPECT_EQ(plan.writes[1].bytes, Le32Bytes(e));
}

TEST_F(Splice, MeasuredRoomYesWritesAHeaderNoAppends) {
    // The measuring example: a program at 1000 that measures to a room of 7, then old bytes.
    MainImageBuilder builder = StandardMainImage(23, 1000);
    builder.Put(1000, {0xE0, 0xF3, 0x03, 0, 0, 0x83, 0xC5, 0, 0, 0, 0, 0x81, 0xE8, 0x03, 0, 0})
        .Fill(1016, 8, 0xAA);
    const Bytes image = builder.bytes();
    const Bytes song = testing::ProgramBuilder().Jump(4).bytes();  // 5 bytes

    EXPECT_EQ(Run(image, song, {SpliceAnswer::Cancel}), SpliceWriteResult::Cancelled);
    EXPECT_EQ(after, image);
    EXPECT_EQ(asked, (std::vector<Asked>{{SpliceQuestion::OverwriteOrAppend, 5, 7}}));

    EXPECT_EQ(Run(image, song, {SpliceAnswer::Overwrite}), SpliceWriteResult::Written);
    Bytes moved = song;
    PutLe32(moved, 1, 1009 + 4);
    EXPECT_EQ(after, With(With(image, 1000, Header(1000, 7)), 1009, moved));
    EXPECT_EQ(after[1014], 0x00);  // the two bytes after the program are the old ones
    EXPECT_EQ(after[1015], 0x00);

    EXPECT_EQ(Run(image, song, {SpliceAnswer::Append}), SpliceWriteResult::Written);
    const auto e = static_cast<int32_t>(image.size());
    PutLe32(moved, 1, e + 9 + 4);
    Bytes expected = With(With(image, kR, Le32Bytes(e)), e, Header(e, 261));
    expected = With(expected, e + 9, moved);
    expected.resize(expected.size() + 256, 0);
    EXPECT_EQ(after, expected);
}

TEST_F(Splice, AppendedProgramIsLaterOverwrittenInPlace) {
    const Bytes image = StandardMainImage(23).Header(kA, 10).bytes();
    ASSERT_EQ(Run(image, SongProgram(40), {SpliceAnswer::Append}), SpliceWriteResult::Written);
    const Bytes once = after;
    const auto e = static_cast<int32_t>(image.size());
    const Bytes song = SongProgram(40 + 256);
    EXPECT_EQ(Run(once, song), SpliceWriteResult::Written);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(after, With(once, e + 9, Moved(song, e + 9)));
}

TEST_F(Splice, EmptyProgramAfterNoWritesNothing) {
    const Bytes image = StandardMainImage(23).MeasuredProgram(kA, 7).bytes();
    EXPECT_EQ(Run(image, {}, {SpliceAnswer::Append}), SpliceWriteResult::Written);
    EXPECT_EQ(after, image);
    EXPECT_TRUE(plan.writes.empty());
}

// A write in place never covers the dispatch code that leads to the program (the pattern, the
// handler's stretches, R): nothing is written then, neither in memory nor on a file. A write
// that ends or begins just beside it is made as before, byte for byte.
TEST_F(Splice, NeverWritesOverTheDispatchCodeItFollows) {
    constexpr int32_t t = testing::kStdHandlerAt;  // a direct handler: its code is T .. R + 3
    constexpr int32_t r = kR;
    constexpr int32_t before = 0xF00;  // an old program in front of the handler
    constexpr uint32_t i = testing::kStdDispatchAt;
    // An old program behind a header at `a` with `room`, which R names.
    auto behindHeader = [](int32_t a, int32_t room) {
        return StandardMainImage(23, a).Header(a, room).bytes();
    };
    // An old program at `a` without header whose measured room is 32: its first bytes are
    // whatever lies there, then E0 to a + 40 and an 83 there.
    auto measured = [](int32_t a) {
        MainImageBuilder m = StandardMainImage(23, a);
        m.Put(static_cast<size_t>(a) + 4, {0xE0})
            .Put(static_cast<size_t>(a) + 5, Le32Bytes(a + 40));
        m.Put(static_cast<size_t>(a) + 40, {0x83});
        return m.bytes();
    };
    // A handler that jumps from T + 11 to 0x1800, whose 0x82 stands at 0x180A.
    auto jumping = [](int32_t a, int32_t room) {
        MainImageBuilder m(testing::kStdMainLength);
        m.Dispatch(testing::kStdDispatchAt, 23, testing::kStdHandlerAt)
            .JumpHandler(testing::kStdHandlerAt, 0x1800, a)
            .Header(a, room);
        return m.bytes();
    };
    struct Case {
        const char* name;
        Bytes image;
        int32_t a;      // the old program
        size_t length;  // of the song program
        SpliceAnswer answer;
        bool covers;
    };
    const auto yes = SpliceAnswer::Overwrite;
    const auto none = SpliceAnswer::Cancel;  // no question is asked
    const Case cases[] = {
        // The example of a room of 1000 at 0xF00, the program of 300 bytes over T and R.
        {"R in the middle of the write", behindHeader(before, 1000), before, 300, none, true},
        {"R at the end of the write", behindHeader(before, 1000), before, r + 4 - (before + 9),
         none, true},
        {"R partly covered: its first byte", behindHeader(before, 1000), before,
         r + 1 - (before + 9), none, true},
        {"the handler's first byte only", behindHeader(before, 1000), before, t + 1 - (before + 9),
         none, true},
        {"bytes the handler steps over (T + 2 to T + 5)", behindHeader(t - 7, 4), t - 7, 4, none,
         true},
        {"a new header at R", measured(r), r, 20, yes, true},
        {"a new header just behind T", measured(t + 1), t + 1, 20, yes, true},
        {"the jump's stretch of a handler", jumping(before, 1000), before, 0x100, none, true},
        {"the jump target's stretch", jumping(0x1700, 0x200), 0x1700, 0x200, none, true},
        {"the pattern", behindHeader(0x28000, 0x200), 0x28000, 0x200, none, true},
        {"the pattern's first byte only", behindHeader(0x28000, 0x200), 0x28000,
         i - 7 - 0x28009 + 1, none, true},
        // Beside the dispatch code: written as before.
        {"the write ends just before T", behindHeader(before, 1000), before, t - (before + 9), none,
         false},
        {"the write begins just after R", behindHeader(r + 4, 100), r + 4, 50, none, false},
        {"a new header just after R", measured(r + 4), r + 4, 20, yes, false},
        {"the write ends just before the pattern", behindHeader(0x28000, 0x200), 0x28000,
         i - 7 - 0x28009, none, false},
        {"the write begins just after the pattern", behindHeader(i + 4, 0x200), i + 4, 0x200, none,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes song(c.length, 0x83);
        const SpliceWriteResult outcome = Run(
            c.image, song, c.answer == none ? std::vector<SpliceAnswer>{} : std::vector{c.answer});
        if (c.covers) {
            EXPECT_EQ(outcome, SpliceWriteResult::CoversDispatch);
            EXPECT_EQ(after, c.image);
            continue;
        }
        ASSERT_EQ(outcome, SpliceWriteResult::Written);
        const Bytes header = c.answer == yes ? Header(c.a, 32) : Bytes{};
        EXPECT_EQ(after, With(With(c.image, static_cast<size_t>(c.a), header),
                              static_cast<size_t>(c.a) + 9, song));
    }
}

TEST_F(Splice, RelocationOverflowLeavesTheImage) {
    const Bytes image = StandardMainImage(23).Header(kA, 100000).bytes();
    // More operands than any loaded image can hold: a program image made by hand.
    testing::ProgramBuilder many;
    for (int k = 0; k <= kRelocCapacity; ++k)
        many.Jump(0);
    EXPECT_EQ(Run(image, many.bytes()), SpliceWriteResult::TableFull);
    EXPECT_EQ(after, image);
}

// One step of a splice as it reached the main image.
struct Step {
    enum Kind { Write, Cut, Flush } kind;
    uint64_t offset = 0;  // a write's offset, a cut's length
    Bytes bytes;
};

// A main image in memory that records the steps that reach it and fails its `failAt`th write,
// cut or flush (none when 0) with a hard error.
class RecordingFile : public ByteFile {
  public:
    RecordingFile(Bytes bytes, int failAt) : file_(std::move(bytes)), failAt_(failAt) {}

    size_t Read(void* buffer, size_t count) override {
        const size_t n = file_.Read(buffer, count);
        position_ += n;
        return n;
    }
    void Write(const void* buffer, size_t count) override {
        Begin();
        const auto* p = static_cast<const uint8_t*>(buffer);
        steps.push_back({Step::Write, position_, Bytes(p, p + count)});
        file_.Write(buffer, count);
        position_ += count;
    }
    uint64_t Seek(uint64_t offset) override { return position_ = file_.Seek(offset); }
    uint64_t SeekToEnd() override { return position_ = file_.SeekToEnd(); }
    void Truncate(uint64_t length) override {
        Begin();
        steps.push_back({Step::Cut, length, {}});
        file_.Truncate(length);
    }
    void Flush() override {
        Begin();
        steps.push_back({Step::Flush, 0, {}});
    }

    const Bytes& bytes() const { return file_.bytes(); }
    bool Failed() const { return count_ >= failAt_ && failAt_ > 0; }
    std::vector<Step> steps;

  private:
    void Begin() {
        if (++count_ == failAt_)
            throw FileError(FileErrorKind::HardIO, "STARTUP.BIN");
    }
    MemoryByteFile file_;
    int failAt_;
    int count_ = 0;
    uint64_t position_ = 0;
};

// A main image in memory whose `lose`th write is reported done but kept as nothing (`zeros`
// false) or as zero bytes.
class LosingFile : public MemoryByteFile {
  public:
    LosingFile(Bytes bytes, int lose, bool zeros)
        : MemoryByteFile(std::move(bytes)), lose_(lose), zeros_(zeros) {}
    size_t Read(void* buffer, size_t count) override {
        const size_t n = MemoryByteFile::Read(buffer, count);
        position_ += n;
        return n;
    }
    uint64_t Seek(uint64_t offset) override { return position_ = MemoryByteFile::Seek(offset); }
    uint64_t SeekToEnd() override { return position_ = MemoryByteFile::SeekToEnd(); }
    void Write(const void* buffer, size_t count) override {
        if (++writes_ != lose_) {
            MemoryByteFile::Write(buffer, count);
        } else if (zeros_) {
            MemoryByteFile::Write(Bytes(count, 0).data(), count);
        } else {
            MemoryByteFile::Seek(position_ + count);
        }
        position_ += count;
    }

  private:
    int lose_;
    bool zeros_;
    int writes_ = 0;
    uint64_t position_ = 0;
};

// What a splice leaves written is read back after its last flush: a card that did not keep any
// one of those writes (nothing, or zeros) makes it NotKept, and the old image is put back as
// after a failed write. An in-place splice's shadow copy and the operand that named it are
// gone by then (cut away, written over): the file the card keeps is the new one.
TEST_F(Splice, EveryWriteThatTheCardDidNotKeepIsFoundAndTakenBack) {
    struct Case {
        const char* name;
        Bytes image;
        SpliceAnswer answer;
        int writes;     // of the splice
        int firstKept;  // the first of them that the file keeps at its end
    };
    const Case cases[] = {
        {"appended", StandardMainImage(23).Header(kA, 5).bytes(), SpliceAnswer::Append, 2, 1},
        {"in place behind a header", StandardMainImage(23).Header(kA, 200).bytes(),
         SpliceAnswer::Cancel, 4, 3},
        {"in place with a new header", StandardMainImage(23).MeasuredProgram(kA, 200).bytes(),
         SpliceAnswer::Overwrite, 4, 3},
    };
    const Bytes song = SongProgram(100);
    scene.Load(song);
    for (const Case& c : cases) {
        for (bool zeros : {false, true}) {
            for (int lose = 1; lose <= c.writes + 1; ++lose) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << ", write " << lose << (zeros ? " zeros" : " vanishes"));
                LosingFile main(c.image, lose, zeros);
                std::optional<DispatchSite> site = LocateDispatch(main, 23);
                ASSERT_TRUE(site);
                const SpliceWriteResult outcome =
                    SpliceSongProgram(main, scene.program, *site,
                                      [&](SpliceQuestion, int32_t, int32_t) { return c.answer; });
                if (lose < c.firstKept || lose > c.writes) {
                    EXPECT_EQ(outcome, SpliceWriteResult::Written);
                    LosingFile clean(c.image, 0, zeros);
                    SpliceSongProgram(clean, scene.program, *LocateDispatch(clean, 23),
                                      [&](SpliceQuestion, int32_t, int32_t) { return c.answer; });
                    EXPECT_EQ(main.bytes(), clean.bytes());
                    continue;
                }
                EXPECT_EQ(outcome, SpliceWriteResult::NotKept);
                EXPECT_EQ(main.bytes(), c.image);
                EXPECT_EQ(scene.Loaded(), song);
            }
        }
    }
}

// Bytes [from, to) of `write` laid into `image` (which grows with zero bytes as needed).
void Persist(Bytes& image, const Step& write, uint64_t from, uint64_t to) {
    if (image.size() < to)
        image.resize(static_cast<size_t>(to), 0);
    std::copy(write.bytes.begin() + static_cast<ptrdiff_t>(from - write.offset),
              write.bytes.begin() + static_cast<ptrdiff_t>(to - write.offset),
              image.begin() + static_cast<ptrdiff_t>(from));
}

// Calls `check` with every image that a crash could leave after each of `steps` over `start`:
// what was flushed, and of each step since the last flush nothing, all of it, or (a write)
// its 512-byte blocks up to or from any block edge inside it.
void ForEachCrashState(const Bytes& start, const std::vector<Step>& steps,
                       const std::function<void(const Bytes&)>& check) {
    constexpr uint64_t kBlock = 512;
    Bytes durable = start;
    std::vector<const Step*> pending;
    std::function<void(size_t, const Bytes&)> from = [&](size_t k, const Bytes& image) {
        if (k == pending.size())
            return check(image);
        const Step& step = *pending[k];
        from(k + 1, image);  // lost
        Bytes all = image;
        if (step.kind == Step::Cut) {
            all.resize(static_cast<size_t>(step.offset));
            return from(k + 1, all);
        }
        const uint64_t end = step.offset + step.bytes.size();
        Persist(all, step, step.offset, end);
        from(k + 1, all);
        for (uint64_t edge = (step.offset / kBlock + 1) * kBlock; edge < end; edge += kBlock) {
            Bytes first = image;
            Persist(first, step, step.offset, edge);
            from(k + 1, first);
            Bytes last = image;
            Persist(last, step, edge, end);
            from(k + 1, last);
        }
    };
    from(0, durable);
    for (const Step& step : steps) {
        if (step.kind == Step::Flush) {
            for (const Step* p : pending) {
                if (p->kind == Step::Cut)
                    durable.resize(static_cast<size_t>(p->offset));
                else
                    Persist(durable, *p, p->offset, p->offset + p->bytes.size());
            }
            pending.clear();
        } else {
            pending.push_back(&step);
        }
        from(0, durable);
    }
}

// At every instant of a splice, and of its undo after a failure at any step, a crash leaves the
// dispatch operand on a whole program: the old one, the new one in its place, or the new one
// appended whole at the old end (an append, or the shadow copy of an in-place splice).
TEST_F(Splice, EveryCrashStateStartsAWholeProgram) {
    struct Case {
        const char* name;
        Bytes image;
        SpliceAnswer answer;
    };
    const Case cases[] = {
        {"in place behind a header",
         StandardMainImage(23).Header(kA, 1200).Fill(kA + 9, 1200, 1).bytes(),
         SpliceAnswer::Cancel},
        {"in place with a new header", StandardMainImage(23).MeasuredProgram(kA, 1200).bytes(),
         SpliceAnswer::Overwrite},
        {"appended", StandardMainImage(23).Header(kA, 5).bytes(), SpliceAnswer::Append},
    };
    const Bytes song = SongProgram(1100);  // its write in place crosses two block edges
    scene.Load(song);
    for (const Case& c : cases) {
        auto splice = [&](RecordingFile& main) {
            std::optional<DispatchSite> site = LocateDispatch(main, 23);
            ASSERT_TRUE(site);
            SpliceSongProgram(main, scene.program, *site,
                              [&](SpliceQuestion, int32_t, int32_t) { return c.answer; });
        };
        RecordingFile clean(c.image, 0);
        splice(clean);
        const Bytes fresh = clean.bytes();
        const size_t e = c.image.size();
        const Bytes appended = Appended(c.image, song);
        const Bytes block(appended.begin() + static_cast<ptrdiff_t>(e), appended.end());
        auto startsAWholeProgram = [&](const Bytes& image) {
            const int32_t operand = GetLe32(image, kR);
            if (operand == static_cast<int32_t>(e))
                return image.size() >= e + block.size() &&
                       std::equal(block.begin(), block.end(),
                                  image.begin() + static_cast<ptrdiff_t>(e));
            auto same = [&](const Bytes& want) {
                return image.size() >= e &&
                       std::equal(image.begin() + kA, image.begin() + static_cast<ptrdiff_t>(e),
                                  want.begin() + kA);
            };
            return operand == kA && (same(c.image) || same(fresh));
        };
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(::testing::Message() << c.name << ", step " << failAt << " fails");
            RecordingFile main(c.image, failAt);
            bool thrown = false;
            try {
                splice(main);
            } catch (const FileError&) {
                thrown = true;
            }
            EXPECT_EQ(thrown, main.Failed());
            EXPECT_EQ(main.bytes(), thrown ? c.image : fresh);
            int torn = 0;
            ForEachCrashState(c.image, main.steps,
                              [&](const Bytes& image) { torn += !startsAWholeProgram(image); });
            EXPECT_EQ(torn, 0) << "crash states whose operand names no whole program";
            if (!thrown)
                break;
        }
    }
}

// Writes `bytes` at `offset` of the existing file `path`, which grows sparsely.
void WriteAt(const std::string& path, uint64_t offset, const Bytes& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadAt(const std::string& path, uint64_t offset, size_t count) {
    std::ifstream file(path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    Bytes out(count);
    file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count));
    return out;
}

// The splice over the card's file: what it writes in memory, it writes into the file.
class SpliceOnAFile : public ::testing::Test {
  protected:
    // Locates number 23 in the main image file and splices the loaded program into it,
    // answering every question with `answer`.
    SpliceWriteResult Run(SpliceAnswer answer = SpliceAnswer::Append,
                          const std::function<void()>& beforeWriting = {}) {
        asked.clear();
        std::optional<DispatchSite> site;
        {
            CFile file;
            EXPECT_TRUE(file.Open(scene.mainPath, CFile::Mode::Read));
            OpenedByteFile bytes(file);
            site = LocateDispatch(bytes, 23);
        }
        EXPECT_TRUE(site);
        CFile file;
        EXPECT_TRUE(file.Open(scene.mainPath, CFile::Mode::Update));
        OpenedByteFile main(file);
        SpliceWriteResult outcome = SpliceSongProgram(
            main, scene.program, *site,
            [&](SpliceQuestion q, int32_t length, int32_t room) {
                asked.push_back({q, length, room});
                return answer;
            },
            beforeWriting);
        file.Close();
        return outcome;
    }

    testing::SpliceScene scene;
    std::vector<Asked> asked;
};

TEST_F(SpliceOnAFile, AppendsAndWritesInPlace) {
    const Bytes image = StandardMainImage(23).Header(kA, 99).bytes();
    const Bytes song = SongProgram(100);
    scene.WriteMain(image);
    scene.Load(song);
    ASSERT_EQ(Run(), SpliceWriteResult::Written);
    EXPECT_EQ(scene.Main(), Appended(image, song));
    const Bytes once = scene.Main();
    const auto e = static_cast<int32_t>(image.size());
    ASSERT_EQ(Run(), SpliceWriteResult::Written);  // now it fits behind the appended header
    EXPECT_EQ(scene.Main(), With(once, e + 9, Moved(song, e + 9)));
}

// A failure at any write or flush of a splice puts the old image back, length and all, and the
// error goes on: the dispatch never names a program that is not wholly in the file.
TEST_F(SpliceOnAFile, AFailedWriteOrFlushPutsTheOldImageBack) {
    struct Case {
        const char* name;
        Bytes image;
        SpliceAnswer answer;
    };
    const Case cases[] = {
        {"append", StandardMainImage(23).Header(kA, 5).bytes(), SpliceAnswer::Append},
        {"in place behind a header", StandardMainImage(23).Header(kA, 500).bytes(),
         SpliceAnswer::Cancel},
        {"in place with a new header", StandardMainImage(23).MeasuredProgram(kA, 80).bytes(),
         SpliceAnswer::Overwrite},
    };
    const Bytes song = SongProgram(60);
    scene.Load(song);
    for (const Case& c : cases) {
        for (FileStep step : {FileStep::Write, FileStep::Flush}) {
            int failures = 0;
            for (int n = 1;; ++n) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << ", " << FileStepName(step) << " #" << n);
                scene.WriteMain(c.image);
                FileFault fault(step, FileErrorKind::DiskFull, n, scene.mainPath);
                ScopedFileFaults scope(fault);
                bool thrown = false;
                try {
                    Run(c.answer);
                } catch (const FileError& error) {
                    thrown = true;
                    EXPECT_EQ(error.kind, FileErrorKind::DiskFull);
                    EXPECT_EQ(error.path, scene.mainPath);
                }
                EXPECT_EQ(thrown, fault.Fired());
                if (!fault.Fired())
                    break;
                ++failures;
                EXPECT_EQ(scene.Main(), c.image);
                EXPECT_EQ(scene.Loaded(), song);
            }
            EXPECT_GE(failures, 1);
        }
    }
}

// The room is -9 when the old program's address reads nothing (past the end of the file, or
// negative): the program cannot fit and can only be appended.
TEST_F(SpliceOnAFile, AProgramAddressThatReadsNothingIsAppendedTo) {
    const Bytes song = SongProgram(30);
    scene.Load(song);
    for (int32_t a : {0x7FFFFF00, -100, INT32_MIN}) {
        SCOPED_TRACE(a);
        const Bytes image = StandardMainImage(23, a).bytes();
        scene.WriteMain(image);
        ASSERT_EQ(Run(SpliceAnswer::Append), SpliceWriteResult::Written);
        EXPECT_EQ(scene.Main(), Appended(image, song));
        EXPECT_EQ(asked, (std::vector<Asked>{{SpliceQuestion::DoesNotFit, 30, -9}}));
    }
}

TEST_F(SpliceOnAFile, AddressesWrapAtThirtyTwoBits) {
    // A main image that ends just below 2 GiB (a sparse file): the program appended there
    // starts near the top of the signed range and a moved address wraps past it.
    constexpr int32_t e = 0x7FFFFFF0;
    const Bytes image = StandardMainImage(23).Header(kA, 5).bytes();
    scene.WriteMain(image);
    WriteAt(scene.mainPath, e - 1, {0});
    const Bytes song = testing::ProgramBuilder().Jump(10).Jump(-1).End().bytes();
    scene.Load(song);
    ASSERT_EQ(Run(), SpliceWriteResult::Written);
    EXPECT_EQ(ReadAt(scene.mainPath, kR, 4), Le32Bytes(e));
    Bytes expected = song;
    PutLe32(expected, 1, static_cast<int32_t>(0x7FFFFFF9u + 10u));
    EXPECT_EQ(ReadAt(scene.mainPath, uint64_t(e) + 9, song.size()), expected);
    EXPECT_EQ(GetLe32(expected, 1), INT32_MIN + 3);
}

// A program that would start where a 32-bit operand cannot name it (2 GiB and beyond) is not
// written at all: not appended, and not written in place, whose shadow copy goes to the end.
TEST_F(SpliceOnAFile, NothingIsWrittenWhereTheOperandCannotReach) {
    struct Case {
        const char* name;
        Bytes image;
        uint64_t end;  // the file's length, made sparse
        Bytes header;  // put at `headerAt` when not empty
        uint64_t headerAt;
        SpliceWriteResult outcome;
    };
    constexpr int32_t nearTop = 0x7FFFFFF0;
    const Case cases[] = {
        {"appended at 2 GiB - 8",
         StandardMainImage(23).Header(kA, 5).bytes(),
         0x7FFFFFF8u,
         {},
         0,
         SpliceWriteResult::OutOfReach},
        {"appended at 3 GiB",
         StandardMainImage(23).Header(kA, 5).bytes(),
         3ull << 30,
         {},
         0,
         SpliceWriteResult::OutOfReach},
        // The program itself would start at 2 GiB - 7, but its shadow copy past 2 GiB.
        {"in place behind a header below 2 GiB", StandardMainImage(23, nearTop).bytes(),
         uint64_t(nearTop) + 9, Header(nearTop, 100), uint64_t(nearTop),
         SpliceWriteResult::ShadowOutOfReach},
    };
    const Bytes song = SongProgram(30);
    scene.Load(song);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.WriteMain(c.image);
        WriteAt(scene.mainPath, c.end - 1, {0});
        if (!c.header.empty())
            WriteAt(scene.mainPath, c.headerAt, c.header);
        const Bytes operand = ReadAt(scene.mainPath, kR, 4);
        const Bytes tail = ReadAt(scene.mainPath, c.headerAt, 9 + song.size());
        bool copied = false;
        EXPECT_EQ(Run(SpliceAnswer::Append, [&] { copied = true; }), c.outcome);
        EXPECT_FALSE(copied) << "no copy is kept for a splice that cannot be made";
        EXPECT_EQ(std::filesystem::file_size(scene.mainPath), c.end);
        EXPECT_EQ(ReadAt(scene.mainPath, kR, 4), operand);
        EXPECT_EQ(ReadAt(scene.mainPath, c.headerAt, 9 + song.size()), tail);
        EXPECT_EQ(scene.Loaded(), song);
    }
}

}  // namespace
}  // namespace utaba
