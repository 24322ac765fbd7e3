/*
 * Builds WAV images in memory by writing tags and little-endian numbers at fixed offsets into a
 * zero-filled buffer. The Put helpers do not grow the buffer, so it must be sized first.
 */
#include "support/wav_builder.h"

namespace utaba::testing {
namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutTag(std::vector<uint8_t>& b, size_t at, const char* tag) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(tag[i]);
}

}  // namespace

std::vector<uint8_t> WavFile(uint32_t samplesPerSecond, uint16_t channels, uint32_t dataBytes,
                             int64_t chunkSize) {
    std::vector<uint8_t> b(44 + static_cast<size_t>(dataBytes), 0);
    const uint16_t blockAlign = static_cast<uint16_t>(channels * 2);
    PutTag(b, 0, "RIFF");
    // By default the 44 header bytes less 8, plus the data: 1000 data bytes give 1036. A given
    // size is written as it is, even if it contradicts the data.
    Put32(b, 4, chunkSize >= 0 ? static_cast<uint32_t>(chunkSize) : 36 + dataBytes);
    PutTag(b, 8, "WAVE");
    PutTag(b, 12, "fmt ");
    Put32(b, 16, 16);
    Put16(b, 20, 1);  // PCM
    Put16(b, 22, channels);
    Put32(b, 24, samplesPerSecond);
    Put32(b, 28, samplesPerSecond * blockAlign);
    Put16(b, 32, blockAlign);
    Put16(b, 34, 16);
    PutTag(b, 36, "data");
    Put32(b, 40, dataBytes);
    return b;
}

std::vector<uint8_t> WavHeader(uint32_t chunkSize, uint32_t bytesPerSecond, size_t size) {
    // At least 32 bytes while the fields are written, then cut to `size`; a size of 10 ends inside
    // the "WAVE" tag.
    std::vector<uint8_t> b(size < 32 ? 32 : size, 0);
    PutTag(b, 0, "RIFF");
    Put32(b, 4, chunkSize);
    PutTag(b, 8, "WAVE");
    PutTag(b, 12, "fmt ");
    Put32(b, 28, bytesPerSecond);
    b.resize(size);
    return b;
}

}  // namespace utaba::testing
