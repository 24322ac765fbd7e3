// Lays out a demo folder: the robot maker's files replaced by demo data of our own, a demo
// memory card with a main program that has dispatch code for every demo word, and a short WAV
// song. None of it is meant for a real robot, and every file says so in its name or content.
//
//     utaba_make_demo FOLDER
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/text.h"

namespace fs = std::filesystem;
using namespace utaba;
using namespace utaba::testing;

namespace {

const char* const kWords[] = {
    "おはよう",   "こんにちは", "こんばんは", "おやすみ", "ありがとう", "さようなら",
    "歌って",     "踊って",     "表示して",   "もう一回", "すごいね",   "かわいい",
    "元気",       "楽しい",     "前へ",       "後ろへ",   "右を向いて", "左を向いて",
    "手を振って", "拍手",       "ジャンプ",   "座って",   "立って",     "静かに",
    "音楽",       "ダンス",     "写真",       "時計",     "天気",       "お名前は",
};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// The demo text that every demo program carries in a data block.
Bytes DemoMark() {
    const std::string text = "DEMO DATA - NEVER PUT ON A REAL ROBOT";
    Bytes mark{0x90, 0, 0, 0, 0, static_cast<uint8_t>(text.size())};
    mark.insert(mark.end(), text.begin(), text.end());
    return mark;
}

Bytes DemoSongProgram(int variant) {
    ProgramBuilder p;
    p.Raw(DemoMark());
    for (int i = 0; i < 8 + variant; ++i)
        p.Data(0xC4, i).Jump(static_cast<int32_t>(p.size() + 5));
    p.End();
    return p.bytes();
}

// A main program image with dispatch code for numbers 1 to kWordCount, each starting an old
// program of its own that the measuring walk finds room for 200 bytes in.
Bytes MainProgram() {
    MainImageBuilder image(0x2A000);
    image.Put(0, DemoMark());
    for (int n = 1; n <= kWordCount; ++n) {
        const int32_t handler = 0x1000 + n * 0x20;
        const int32_t program = 0x4000 + n * 0x100;
        image.Dispatch(0x28100 + static_cast<uint32_t>(n) * 16, n, handler)
            .DirectHandler(handler, program);
        image.MeasuredProgram(program, 200);
    }
    return image.bytes();
}

// Three seconds of a little tune of sine tones, 16-bit mono at 22050 samples per second.
Bytes Song() {
    const uint32_t rate = 22050;
    const double notes[] = {523.25, 587.33, 659.25, 698.46, 783.99, 880.0};
    std::vector<int16_t> samples;
    for (int n = 0; n < 6; ++n) {
        for (uint32_t i = 0; i < rate / 2; ++i) {
            double fade = std::min(1.0, (rate / 2 - i) / 800.0);
            samples.push_back(static_cast<int16_t>(
                9000 * fade * std::sin(2 * std::numbers::pi * notes[n] * i / rate)));
        }
    }
    Bytes wav = WavFile(rate, 1, static_cast<uint32_t>(samples.size() * 2));
    for (size_t i = 0; i < samples.size(); ++i) {
        wav[44 + 2 * i] = static_cast<uint8_t>(samples[i] & 0xFF);
        wav[44 + 2 * i + 1] = static_cast<uint8_t>((samples[i] >> 8) & 0xFF);
    }
    return wav;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    fs::create_directories(root / "VELM2");
    fs::create_directories(root / "DEMO-CARD-not-for-a-real-robot");

    WriteBytes((root / "VELM2" / "VELM_SONG.BIN").string(), DemoSongProgram(0));
    WriteBytes((root / "VELM2" / "VELM_MULTI.BIN").string(), DemoSongProgram(4));

    std::string words = "DEMO,デモ用の認識語リスト。実機には使わないでください,,,,,\r\n";
    for (int n = 1; n <= kWordCount; ++n) {
        words += "32," + std::string(kWords[n - 1]) + ",,," + std::to_string(n) + ",,\r\n";
    }
    WriteText((root / "Ninshiki.csv").string(), Utf8ToCp932(words));

    const fs::path card = root / "DEMO-CARD-not-for-a-real-robot";
    WriteBytes((card / "STARTUP.BIN").string(), MainProgram());
    WriteText(
        (card / "README-DEMO.txt").string(),
        "This folder is demo data made by Utaba's own code. Never put it on a real robot.\n"
        "このフォルダーはデモ用のデータです。実機のメモリーカードには絶対に入れないでください。\n");
    WriteBytes((root / "demo-song-DEMO.wav").string(), Song());
    std::printf("demo folder ready: %s\n", root.string().c_str());
    return 0;
}
