#include "program/song_program.h"

#include "toolkit/file.h"
#include "toolkit/text.h"

namespace utaba {

std::string SongProgramPathIn(const std::string& folder, bool jukebox) {
    return JoinPath(JoinPath(folder, "VELM2"), jukebox ? "VELM_MULTI.BIN" : "VELM_SONG.BIN");
}

FileResult LoadSongProgram(const std::string& path, SongProgram& program) {
    CFile file;
    if (FileResult opened = file.Open(path, CFile::Mode::Read); !opened)
        return opened;
    if (!program.programImage)
        program.programImage = std::make_unique<uint8_t[]>(kProgramCapacity);
    size_t read = file.Read(program.programImage.get(), kProgramCapacity);
    file.Close();
    // An empty image is no program: splicing it would write a header that jumps into whatever
    // follows it.
    if (read == 0)
        return FileFailed(FileErrorKind::Generic, "empty");
    program.programLength = static_cast<int32_t>(read);
    return {};
}

}  // namespace utaba
