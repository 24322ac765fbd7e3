#include "program/song_program.h"

#include "toolkit/file.h"

namespace utaba {

bool LoadSongProgram(const std::string& path, SongProgram& program) {
    CFile file;
    if (!file.Open(path, CFile::Mode::Read))
        return false;
    if (!program.programImage)
        program.programImage = std::make_unique<uint8_t[]>(kProgramCapacity);
    size_t read = file.Read(program.programImage.get(), kProgramCapacity);
    program.programLength = static_cast<int32_t>(read);
    file.Close();
    return true;
}

}  // namespace utaba
