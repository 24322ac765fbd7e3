#include "program/song_program.h"

#include <algorithm>

#include "toolkit/file.h"
#include "toolkit/text.h"

namespace utaba {

std::string SongProgramPathIn(const std::string& folder, bool jukebox) {
    return JoinPath(JoinPath(folder, "VELM2"), jukebox ? "VELM_MULTI.BIN" : "VELM_SONG.BIN");
}

FileResult LoadSongProgram(const std::string& path, SongProgram& program,
                           SongProgramProblem* problem) {
    auto fail = [&](SongProgramProblem why, std::string reason) {
        if (problem)
            *problem = why;
        return FileFailed(FileErrorKind::Generic, std::move(reason));
    };
    CFile file;
    if (FileResult opened = file.Open(path, CFile::Mode::Read); !opened)
        return fail(SongProgramProblem::CannotOpen, opened.reason);
    uint8_t image[kProgramCapacity];
    const size_t read = file.Read(image, kProgramCapacity);
    // An empty image is no program: splicing it would write a header that jumps into whatever
    // follows it.
    if (read == 0)
        return fail(SongProgramProblem::Empty, "empty");
    // A file as long as the buffer, by the length that its open found, has nothing past it:
    // no read is made to hear its end.
    if (read == kProgramCapacity && file.SeekToEnd() != kProgramCapacity) {
        file.Seek(kProgramCapacity);
        uint8_t rest[1 << 14];
        for (size_t n; (n = file.Read(rest, sizeof rest)) > 0;) {
            if (std::any_of(rest, rest + n, [](uint8_t b) { return b != 0; }))
                return fail(SongProgramProblem::TooLong, "the song program is longer than " +
                                                             std::to_string(kProgramCapacity) +
                                                             " bytes");
        }
    }
    file.Close();
    if (!program.programImage)
        program.programImage = std::make_unique<uint8_t[]>(kProgramCapacity);
    std::copy(image, image + read, program.programImage.get());
    program.programLength = static_cast<int32_t>(read);
    if (problem)
        *problem = SongProgramProblem::None;
    return {};
}

}  // namespace utaba
