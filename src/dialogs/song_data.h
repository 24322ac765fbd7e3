// The working state: what the tool knows between two commands of the main dialog. Exactly one
// exists per run, owned by the main dialog from its construction to its close. It holds the
// state of each layer (the song program and its relocation table of program/, the word list of
// recognition/) beside the shell's own fields, and only holds data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "program/song_program.h"
#include "recognition/word_list.h"
#include "toolkit/colour.h"

namespace utaba {

class CSongData {
  public:
    // Forms iniPath (and the word file's path) in the folder of the running executable; every
    // other path is empty and every buffer none.
    CSongData();
    CSongData(const CSongData&) = delete;
    CSongData& operator=(const CSongData&) = delete;

    // A file beside the executable: ExecutableFolder() (toolkit/app_paths.h) + separator +
    // `name`.
    std::string BesideExecutable(const std::string& name) const;

    std::string iniPath;    // full path of the settings file
    int32_t jukebox = 0;    // jukebox mode, 0 or 1
    std::string soundPath;  // the chosen sound file; empty until Load takes one
    // The length that Load probed in soundPath (tenths of a second); none when it could not.
    std::optional<uint64_t> soundLength;
    std::string dataPath;     // the song settings file
    int32_t tempo = 0;        // tempo of the last record read
    ColourRef eyeColour = 0;  // current eye colour

    SongProgram songProgram;  // the song program image of the last splice, with its table
    WordList wordList;        // the recognition words, read on the picker's first opening

    // Releases the buffers of the song program and the word list (made again on first use).
    void ReleaseBuffers();
};

}  // namespace utaba
