// Locate and splice over arbitrary main program images and song programs, in a temporary
// folder, with the picker and the questions answered by the scripted host.
//
// Input: byte 0 chooses the answers (bits 0-1 the answer to the question, bit 2 cancels the
// picker), bytes 1-2 the recognition number, bytes 3-4 the main image's length past 0x28000,
// byte 5 the number of patches; then the patches, each an offset (4 bytes, taken modulo the
// image's length), a length (1 byte) and that many bytes laid over the standard main image for
// that number; the rest is the song program. So the fuzzer starts from an image whose dispatch
// resolves and changes handlers, headers, old programs and addresses from there.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "program/splice.h"
#include "support/program_builders.h"

using namespace utaba;
using testing::Bytes;

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t Take(size_t n) {
        uint32_t v = 0;
        for (size_t k = 0; k < n; ++k, ++at)
            v |= static_cast<uint32_t>(at < size ? data[at] : 0) << (8 * k);
        return v;
    }
};

constexpr int kAnswers[] = {IDOK, IDCANCEL, IDYES, IDNO};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testing::SpliceScene scene;
    Reader in{data, size};
    const uint32_t flags = in.Take(1);
    const int32_t number = static_cast<int32_t>(in.Take(2) % 472 + 1);
    const size_t length = 0x28000 + in.Take(2) % 0x9000;
    const uint32_t patches = in.Take(1) % 16;

    testing::MainImageBuilder image =
        testing::StandardMainImage(number, testing::kStdProgramAt, length);
    for (uint32_t p = 0; p < patches && in.at < size; ++p) {
        const size_t offset = in.Take(4) % length;
        const size_t count = in.Take(1);
        Bytes part;
        for (size_t k = 0; k < count && in.at < size; ++k)
            part.push_back(static_cast<uint8_t>(in.Take(1)));
        image.Put(offset, part);
    }
    const Bytes song(data + std::min(in.at, size), data + size);
    const Bytes before = image.bytes();
    scene.WriteMain(before);
    scene.WriteSong(song);

    auto& script = scene.host.script();
    script.dialogs.clear();
    script.answers.clear();
    script.ClearRecord();
    if (flags & 4)
        scene.CancelPicker();
    else
        scene.AnswerPicker(number);
    script.answers.push_back(kAnswers[flags & 3]);

    // An empty song program is refused; any other loads.
    if (LoadSongProgram(scene.state, scene.dialog, scene.songPath) == song.empty())
        abort();
    if (song.empty())
        return 0;
    const bool written = SpliceSongProgram(scene.state, scene.dialog, scene.mainPath);

    // The loaded image is kept as loaded.
    const size_t loaded = std::min<size_t>(song.size(), kProgramCapacity);
    if (static_cast<size_t>(scene.state.programLength) != loaded ||
        (loaded && std::memcmp(scene.state.programImage.get(), song.data(), loaded) != 0))
        abort();
    const Bytes after = scene.Main();
    if (!written && after != before)
        abort();
    if (written && after.size() != before.size() && after.size() != before.size() + loaded + 265)
        abort();
    return 0;
}
