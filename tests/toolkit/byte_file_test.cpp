// The memory file behaves as a file does for the splice: reads stop at the end, a write past
// the end leaves zero bytes between, and the length can be cut back.
#include "toolkit/byte_file.h"

#include <gtest/gtest.h>

namespace utaba {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(MemoryByteFile, ReadsWritesSeeksAndCutsAsAFile) {
    MemoryByteFile file(Bytes{1, 2, 3});
    uint8_t buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 2), 2u);
    EXPECT_EQ(file.Read(buffer, 8), 1u);  // fewer only at the end
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(file.Read(buffer, 8), 0u);

    EXPECT_EQ(file.Seek(5), 5u);
    EXPECT_EQ(file.Read(buffer, 1), 0u);  // nothing past the end
    const uint8_t more[] = {9, 9};
    file.Write(more, sizeof more);
    EXPECT_EQ(file.bytes(), (Bytes{1, 2, 3, 0, 0, 9, 9}));
    EXPECT_EQ(file.SeekToEnd(), 7u);

    file.Seek(1);
    file.Write(more, 1);
    EXPECT_EQ(file.bytes(), (Bytes{1, 9, 3, 0, 0, 9, 9}));
    file.Truncate(2);
    EXPECT_EQ(file.bytes(), (Bytes{1, 9}));
    file.Flush();
    EXPECT_EQ(file.Take(), (Bytes{1, 9}));
    EXPECT_EQ(file.SeekToEnd(), 0u);
}

}  // namespace
}  // namespace utaba
