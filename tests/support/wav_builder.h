// WAV files for tests, written by our own code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace utaba::testing {

// A canonical RIFF/WAVE file of 16-bit PCM: a 44-byte header and `dataBytes` bytes of silence.
// The RIFF chunk size is the file's size less 8 unless `chunkSize` is given.
std::vector<uint8_t> WavFile(uint32_t samplesPerSecond, uint16_t channels, uint32_t dataBytes,
                             int64_t chunkSize = -1);

// Only the 32 bytes that the length probe reads: chunk size at 4, bytes per second at 28.
std::vector<uint8_t> WavHeader(uint32_t chunkSize, uint32_t bytesPerSecond, size_t size = 32);

}  // namespace utaba::testing
