// The walk rules and the relocation scan over song program images.
#include "program/relocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "program/walk.h"
#include "support/program_builders.h"

namespace utaba {
namespace {

using testing::Bytes;
using testing::ProgramBuilder;

// One encoding and the decode expected from it. hasAddress depends on the opcode alone, so it can
// be true while complete is false: 0x81 with three of its four operand bytes has an address that
// can't be read whole.
struct DecodeCase {
    Bytes bytes;
    uint32_t length;
    bool hasAddress;
    bool complete;
};

// The 0x90 lengths follow from its count byte: one opcode byte, four data bytes, the count byte,
// then that many trailing bytes, so a count of 255 gives 6 + 255 = 261.
TEST(WalkRules, LengthAndAddressByOpcode) {
    const DecodeCase cases[] = {
        {{0x81, 1, 2, 3, 4}, 5, true, true},
        {{0x82, 1, 2, 3, 4}, 5, true, true},
        {{0xE0, 1, 2, 3, 4}, 5, true, true},
        {{0x8C, 1, 2, 3, 4}, 5, false, true},
        {{0xC3}, 1, false, true},
        {{0xC4, 1, 2, 3, 4}, 5, false, true},
        {{0xCF, 1, 2, 3, 4}, 5, false, true},
        {{0xD0}, 1, false, true},
        {{0x88, 0x81}, 2, false, true},
        {{0x83}, 1, false, true},
        {{0x00}, 1, false, true},
        {{0xFF}, 1, false, true},
        {ProgramBuilder().Block(0).bytes(), 6, false, true},
        {ProgramBuilder().Block(255).bytes(), 261, false, true},
        // Cut off by the end: the length is what is left, and the walker stops there.
        {{0x81, 5, 0, 0}, 4, true, false},
        {{0xC7}, 1, false, false},
        {{0x88}, 1, false, false},
        {{0x90, 0, 0, 0, 0}, 5, false, false},           // no count byte
        {{0x90, 0, 0, 0, 0, 2, 0x83}, 7, false, false},  // one of two trailing bytes
    };
    for (const DecodeCase& c : cases) {
        // A copy of exactly the case's size, so the sanitizer sees any read past the end.
        auto image = std::make_unique<uint8_t[]>(c.bytes.size());
        std::memcpy(image.get(), c.bytes.data(), c.bytes.size());
        Instruction ins = DecodeInstruction(image.get(), c.bytes.size(), 0);
        // The cast to int makes the opcode print as a number; a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(::testing::Message() << "opcode " << std::hex << int(c.bytes[0]) << " size "
                                          << std::dec << c.bytes.size());
        EXPECT_EQ(ins.opcode, c.bytes[0]);
        EXPECT_EQ(ins.length, c.length);
        EXPECT_EQ(ins.hasAddress, c.hasAddress);
        EXPECT_EQ(ins.complete, c.complete);
    }
}

// Load puts an image into the scene's program, a scan fills that program's relocTable and
// relocCount, and Entries reads them back for comparison.
class RelocationScan : public ::testing::Test {
  protected:
    // Copies only the first relocCount entries, since slots past the count are not part of the
    // result. The copy stays unchanged when a later scan rewrites the table.
    std::vector<std::pair<int32_t, int32_t>> Entries() const {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t k = 0; k < program().relocCount; ++k)
            out.emplace_back(program().relocTable[k].offset, program().relocTable[k].address);
        return out;
    }
    void Load(const Bytes& bytes) { scene.Load(bytes); }
    SongProgram& program() { return scene.program; }
    const SongProgram& program() const { return scene.program; }

    testing::SpliceScene scene;
};

// The expected pairs are operand position and operand value, in program order. The position is
// that of the operand, not its opcode, so a jump at 0 is recorded at 1.
struct ScanCase {
    const char* name;
    Bytes image;
    std::vector<std::pair<int32_t, int32_t>> entries;
};

// The bound is a signed comparison with the image length. Three jumps make 15 bytes: operand 15 is
// left out, 14 is recorded at 5 + 1 = 6, and negative values pass because they are below 15.
TEST_F(RelocationScan, RecordsOperandsThatPointIntoTheProgram) {
    const ScanCase cases[] = {
        {"empty", {}, {}},
        {"jump and end", {0x81, 0x05, 0, 0, 0, 0x83}, {{1, 5}}},
        {"81 hidden in 8C data", {0x8C, 0x81, 0, 0, 0, 0x83}, {}},
        {"81 hidden in C4 data", {0xC4, 0x81, 0, 0, 0, 0x83}, {}},
        {"81 hidden in CF data", {0xCF, 0x81, 0, 0, 0, 0x83}, {}},
        {"88 takes its second byte", ProgramBuilder().Short(0x81).Jump(0).bytes(), {{3, 0}}},
        {"90 count 0 is 6 bytes", ProgramBuilder().Block(0).Jump(1).bytes(), {{7, 1}}},
        {"90 count 255 hides 81s", ProgramBuilder().Block(255, 0x81).Branch(2).bytes(), {{262, 2}}},
        {"82 and E0 too", ProgramBuilder().Start(3).Branch(4).End().bytes(), {{1, 3}, {6, 4}}},
        {"-1 and -2 are below the length",
         ProgramBuilder().Jump(-1).Jump(-2).Jump(INT32_MIN).bytes(),
         {{1, -1}, {6, -2}, {11, INT32_MIN}}},
        {"operand equal to the length or above is not recorded",
         ProgramBuilder().Jump(15).Jump(14).Jump(0x28000).bytes(),
         {{6, 14}}},
        {"jump cut off by the end", {0x83, 0x81, 0x00, 0x00, 0x00}, {}},
        {"90 without count byte", {0x90, 0x81, 0x01, 0, 0}, {}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same program is loaded again for each case, so entries left from the previous case
        // would show up as a mismatch.
        Load(c.image);
        // An empty image or an instruction cut off by the end still counts as a successful scan.
        EXPECT_TRUE(ScanRelocations(program()));
        EXPECT_EQ(Entries(), c.entries);
    }
}

TEST_F(RelocationScan, SecondScanReusesTheTableAndStartsEmpty) {
    Load(ProgramBuilder().Jump(0).Jump(5).Jump(10).bytes());
    ASSERT_TRUE(ScanRelocations(program()));
    const RelocEntry* table = program().relocTable.get();
    const auto first = Entries();
    ASSERT_TRUE(ScanRelocations(program()));
    EXPECT_EQ(program().relocTable.get(), table);
    // If the count were not reset, the second scan would add to the first and give six entries.
    EXPECT_EQ(Entries(), first);
    // Without this check, two scans that both found nothing would pass.
    EXPECT_EQ(first.size(), 3u);
}

TEST_F(RelocationScan, OverflowKeepsTheFirstEntries) {
    // This local hides the fixture's program(), which is why the calls below go through this->.
    ProgramBuilder program;
    // The inclusive bound gives one jump more than the capacity. Each operand equals its jump's
    // index, and at five bytes a jump it stays below the image length, so all of them qualify for
    // recording.
    for (int k = 0; k <= kRelocCapacity; ++k)
        program.Jump(k);
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        Bytes bytes = program.bytes();
        if (extra == 0)
            bytes.resize(bytes.size() - 5);  // exactly the capacity fits
        Load(bytes);
        EXPECT_EQ(ScanRelocations(this->program()), extra == 0);
        EXPECT_EQ(this->program().relocCount, kRelocCapacity);
        // The last slot still holds its own jump's index, so the surplus operand did not overwrite
        // it.
        EXPECT_EQ(this->program().relocTable[kRelocCapacity - 1].address, kRelocCapacity - 1);
    }
}

// This overload writes to a table supplied by the caller and takes the limit from the array's
// size, reporting count and overflow in its result.
TEST(RelocationScanOfASpan, StopsAtTheTablesEnd) {
    const Bytes image = ProgramBuilder().Jump(0).Jump(5).Jump(10).bytes();
    RelocEntry table[2];
    RelocScan scan = ScanRelocations(image, table);
    EXPECT_TRUE(scan.overflow);
    EXPECT_EQ(scan.count, 2);
    EXPECT_EQ(table[1].offset, 6);
    // A table filled exactly is not an overflow; that takes a further operand with no slot left.
    RelocEntry room[3];
    scan = ScanRelocations(image, room);
    EXPECT_FALSE(scan.overflow);
    EXPECT_EQ(scan.count, 3);
}

// The scan against a plain walk, instruction by instruction, over images long enough for the
// scan's quick path: random code of each mix, long blocks that step over whole stretches, an
// instruction cut off at the end, and tables too short for every entry.
TEST(RelocationScanOfASpan, FindsWhatAWalkInstructionByInstructionFinds) {
    const auto walk = [](const Bytes& image) {
        std::vector<std::pair<int32_t, int32_t>> entries;
        for (size_t pos = 0; pos < image.size();) {
            const Instruction ins = DecodeInstruction(image.data(), image.size(), pos);
            if (!ins.complete)
                break;
            int32_t address = 0;
            std::memcpy(&address, image.data() + pos + 1, ins.hasAddress ? 4 : 0);
            if (ins.hasAddress &&
                static_cast<int64_t>(address) < static_cast<int64_t>(image.size()))
                entries.emplace_back(static_cast<int32_t>(pos + 1), address);
            pos += ins.length;
        }
        return entries;
    };
    // Byte mixes: anything; mostly operands (addresses small enough to be recorded); mostly
    // blocks of up to 255 bytes, which carry a walk over a quarter of a short image.
    const std::vector<std::vector<uint8_t>> mixes = {
        {},
        {0x81, 0x82, 0xE0, 0x8C, 0xC4, 0x88, 0x83, 0x00, 0x00, 0x01, 0x02},
        {0x90, 0x90, 0xFF, 0xFE, 0x81, 0x00},
    };
    uint32_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (size_t size : {1023u, 1024u, 1025u, 1100u, 4099u, 10000u, 65536u, 262140u, 262141u}) {
        for (size_t mix = 0; mix < mixes.size(); ++mix) {
            for (bool cutOffAtTheEnd : {false, true}) {
                Bytes image(size);
                for (uint8_t& b : image)
                    b = mixes[mix].empty() ? static_cast<uint8_t>(next())
                                           : mixes[mix][next() % mixes[mix].size()];
                if (cutOffAtTheEnd)
                    image[size - 3] = 0x81;
                const auto expected = walk(image);
                for (size_t room : {expected.size(), expected.size() + 1, expected.size() / 2}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "size " << size << " mix " << mix << " cut " << cutOffAtTheEnd
                                 << " room " << room);
                    std::vector<RelocEntry> table(room);
                    const RelocScan scan = ScanRelocations(image, table);
                    EXPECT_EQ(scan.overflow, room < expected.size());
                    ASSERT_EQ(static_cast<size_t>(scan.count), std::min(room, expected.size()));
                    for (size_t k = 0; k < static_cast<size_t>(scan.count); ++k)
                        ASSERT_EQ(std::make_pair(table[k].offset, table[k].address), expected[k])
                            << k;
                }
            }
        }
    }
}

}  // namespace
}  // namespace utaba
