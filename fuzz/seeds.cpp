// Writes the seed corpora of the fuzz targets, made by the builders of the tests: for each
// target a folder of inputs that reach its main paths.
//
//     utaba_fuzz_seeds FOLDER     (FOLDER/fuzz_<target>/<n>)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "songdata/song_settings.h"
#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/text.h"

namespace fs = std::filesystem;
using namespace utaba;
using namespace utaba::testing;

namespace {

void Seed(const fs::path& root, const std::string& target, const std::vector<Bytes>& inputs) {
    fs::create_directories(root / target);
    for (size_t i = 0; i < inputs.size(); ++i)
        WriteBytes((root / target / std::to_string(i)).string(), inputs[i]);
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Record(uint16_t intro, uint16_t song, uint16_t outro, uint16_t tempo, uint8_t r, uint8_t g,
             uint8_t b) {
    auto a = EncodeSongSettings({intro, song, outro, tempo, r, g, b});
    return Bytes(a.begin(), a.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];

    Seed(root, "fuzz_word_list",
         {Text("h\r\n32,word,a,b,23,c,d,e\r\n,other,a,b,-3,c,\r\n1,skipped,a,b,2,c,d\r\n"),
          Text(Utf8ToCp932("header\n32,歌って,,,30,,\n33,表示,,,286,,\n32,x,,,70000,,,e\n")),
          Text("h\n32,long," + std::string(300, 'x') + ",a,b,7,c,d\n\n32,after,a,b,1,c,d\n")});

    Seed(root, "fuzz_song_files",
         {Record(50, 1234, 30, 30, 175, 70, 0), Record(0, 0, 0, 0, 1, 2, 3),
          Record(1, 2, 3, 25, 255, 255, 255), WavFile(44100, 2, 64), WavHeader(300000000, 176400),
          WavHeader(100, 0)});

    Seed(root, "fuzz_profile",
         {Text("[PROGRAM]\r\nDATA_PATH=/card/SONG_DATA.BIN\r\nBINARY_DISPATCH=23\r\n[MODE]\r\n"
               "MULTI=1\r\nCOUNT=12\r\n"),
          Text("; c\n[mode]\n  count = \" 7 \"\n[MODE]\ncount=8\n"),
          Text("[PROGRAM]\nDATA_PATH=x\n[ MODE ]\r\nMULTI=-1"), Text("")});

    ProgramBuilder song;
    song.Jump(10)
        .Start(-1)
        .Branch(0x28000)
        .Data(0xC4, 7)
        .Data(0x8C, 0x81)
        .Jump(-2)
        .Block(3)
        .Short(0x81);
    Seed(root, "fuzz_relocations",
         {song.bytes(), ProgramBuilder().Jump(5).End().bytes(),
          ProgramBuilder().Block(255).bytes()});

    // Flags, number 30, a main image 0x1000 past 0x28000, no patches, then the song program.
    Bytes splice{0x00, 30, 0, 0x00, 0x10, 0};
    const Bytes program = ProgramBuilder().Jump(5).End().bytes();
    splice.insert(splice.end(), program.begin(), program.end());
    Bytes measured = splice;
    measured[0] = 0x02;  // answer Yes
    Seed(root, "fuzz_splice", {splice, measured});

    // Number 30 (bytes 0-1 hold 29), old program address 0x100, then the window from 0x27FC0:
    // dispatch code and a direct handler; and an old program that the walk measures.
    Bytes image = MainImageBuilder(0x28100)
                      .Dispatch(0x28010, 30, 0x28040)
                      .DirectHandler(0x28040, 0x100)
                      .bytes();
    Bytes dispatch{29, 0, 0x00, 0x01, 0, 0};
    dispatch.insert(dispatch.end(), image.begin() + 0x27FC0, image.end());
    Bytes walk{29, 0, 0xE8, 0x03, 0, 0};
    const Bytes old = MainImageBuilder(0).MeasuredProgram(1000, 7).bytes();
    walk.insert(walk.end(), old.begin() + 1000, old.end());
    Seed(root, "fuzz_dispatch", {dispatch, walk});

    std::printf("fuzz seeds written to %s\n", root.string().c_str());
    return 0;
}
