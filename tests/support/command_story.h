// What the tests of the commands (tests/commands, one file a command) share: a sound of one
// second, a record, and a fixture with a temporary folder and the recording CommandUi, whose
// story a test reads: the messages in order, then the files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/record_command.h"
#include "songdata/song_settings.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"

namespace utaba::testing {

using Bytes = std::vector<uint8_t>;

// A WAV of one second: its length in a record is 10.
inline const Bytes kOneSecond = WavFile(8000, 1, 16000);
inline const SongSettings kSong{1, 2, 3, kTempoNormal, 175, 70, 0};

// The 16 bytes of a record.
inline Bytes Encoded(const SongSettings& s) {
    const auto bytes = EncodeSongSettings(s);
    return Bytes(bytes.begin(), bytes.end());
}

class CommandStory : public ::testing::Test {
  public:
    std::string Card(const std::string& name) const { return dir.File("card/" + name); }

    // A record job for kSong into the card's file `name`.
    RecordJob Job(const std::string& name) const {
        RecordJob job;
        job.recordPath = Card(name);
        job.record = kSong;
        return job;
    }

    TempDir dir;
    RecordingUi ui;
};

}  // namespace utaba::testing
