// inspect names a new file that a cut-off write left on the card, and only ours.
#include <gtest/gtest.h>

#include "run_process.h"
#include "support/card_tool_lines.h"
#include "support/fixture_bytes.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"

namespace utaba {
namespace {

using testing::Bytes;
using testing::WriteBytes;

// Fills a card folder with two leftovers of cut-off writes and two lookalikes, then runs inspect
// on it twice, as text and as JSON. Both runs must report the same two leftovers with their target
// names and sizes, and still exit with 0.
TEST(InspectHalfWritten, NamesTheNewFilesThatACutOffWriteLeft) {
    testing::TempDir dir;
    WriteBytes(dir.File("card/SONG_DATA.BIN"), Bytes(16, 0));
    WriteBytes(dir.File("card/VELM_SONG.wav"), testing::WavFile(8000, 1, 16000));
    WriteBytes(dir.File("card/~VELM_SONG.wav.1f2e-3.utaba-tmp"), Bytes(5000, 0x52));
    // Created after the VELM_SONG leftover but expected before it in both outputs, so the expected
    // order is by name, not by creation.
    WriteBytes(dir.File("card/~SONG_DATA.BIN.a-0.utaba-tmp"), Bytes(16, 1));
    // Not of ours: a name without process and counter, and another program's file.
    WriteBytes(dir.File("card/~VELM_SONG.wav.utaba-tmp"), Bytes(1, 0));
    WriteBytes(dir.File("card/~$notes.txt"), Bytes(1, 0));
    // The file is there for its folder: RunProcess puts the child's output files in scratch,
    // outside the inspected card.
    WriteBytes(dir.File("scratch/.keep"), {});

    const testing::ProcessResult text = testing::RunProcess(
        UTABA_CARD_EXE, {"inspect", "card"}, dir.path().string(), dir.File("scratch"));
    EXPECT_EQ(text.exit, 0) << text.err;
    std::vector<std::string> warnings;
    // Other output lines are ignored, but the warnings are compared as a whole list, so one for
    // either lookalike fails the test.
    for (const std::string& line : testing::Lines(text.out)) {
        if (line.rfind("warning: ", 0) == 0)
            warnings.push_back(line);
    }
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "warning: ~SONG_DATA.BIN.a-0.utaba-tmp is a half-written new file of "
                  "SONG_DATA.BIN (16 bytes), left by a write that was cut off; SONG_DATA.BIN is as "
                  "it was before that write",
                  "warning: ~VELM_SONG.wav.1f2e-3.utaba-tmp is a half-written new file of "
                  "VELM_SONG.wav (5000 bytes), left by a write that was cut off; VELM_SONG.wav is "
                  "as it was before that write"}));

    const testing::ProcessResult json = testing::RunProcess(
        UTABA_CARD_EXE, {"inspect", "card", "--json"}, dir.path().string(), dir.File("scratch"));
    EXPECT_EQ(json.exit, 0) << json.err;
    // Starts at the key's indentation and runs to the final brace and newline, so half_written
    // must be the last member.
    const std::string tail = R"(  "half_written": [
    {
      "name": "~SONG_DATA.BIN.a-0.utaba-tmp",
      "of": "SONG_DATA.BIN",
      "bytes": 16
    },
    {
      "name": "~VELM_SONG.wav.1f2e-3.utaba-tmp",
      "of": "VELM_SONG.wav",
      "bytes": 5000
    }
  ]
}
)";
    // Must stop the test here: with shorter output the unsigned subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(json.out.size(), tail.size());
    EXPECT_EQ(json.out.substr(json.out.size() - tail.size()), tail) << json.out;
}

}  // namespace
}  // namespace utaba
