#include "support/command_scenarios.h"

#include <filesystem>

#include "res/templates.h"
#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/app_paths.h"
#include "toolkit/text.h"

namespace utaba::testing {
namespace {

using namespace res;
namespace fs = std::filesystem;

constexpr int32_t kA = kStdProgramAt;

// Creates the parent folders first, since the layout starts with just a root and the names contain
// subfolders.
void Put(const std::string& path, const Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, bytes);
}

void PutText(const std::string& path, const std::string& text) {
    Put(path, Bytes(text.begin(), text.end()));
}

}  // namespace

void LayScenarioCard(const Layout& at) {
    Put(at.Card("SONG_DATA.BIN"), Bytes{50, 0, 210, 4, 30, 0, 30, 0, 175, 0, 70, 0, 0, 0, 0, 0});
    Put(at.Card("SONG03.BIN"), Bytes(16, 7));
    Put(at.Card("SONG_NO.BIN"), Bytes{0, 2});
    Put(at.Card("song.wav"), WavFile(8000, 1, 64000));
    Put(at.Card("VELM_SONG.wav"), Bytes(300, 0x42));
    Put(at.Card("SONG03.wav"), Bytes(200, 0x43));
    PutText(at.Ini(), "[PROGRAM]\r\nDATA_PATH=" + at.Card("SONG_DATA.BIN") +
                          "\r\nBINARY_DISPATCH=12\r\n[MODE]\r\nMULTI=0\r\nCOUNT=3\r\n"
                          "[OTHER]\r\nKEPT=1\r\n");
    Put(at.App("VELM2/VELM_SONG.BIN"), ScenarioSongProgram());
    PutText(at.App("Ninshiki.csv"), "h\r\n32,song,a,b,30,c,d\r\n");
}

namespace {

// The old programs are bytes 01 (one-byte instructions) rather than zeros, so that a byte
// that is neither old nor new (a zero wipe, say) shows in the card's image.
MainImageBuilder WithHeader(int32_t room) {
    // The nine header bytes stay intact; the fill covers exactly the room behind them, from kA + 9
    // on.
    return StandardMainImage(kScenarioNumber).Header(kA, room).Fill(kA + 9, room, 0x01);
}

// Measured: E0 to its last byte, bytes 01, 83.
MainImageBuilder Measured(int32_t room) {
    // The fill replaces the zeros between the branch and the closing 83. With room 50 it covers kA
    // + 5 to kA + 57, and the 83 stays at kA + 58.
    return StandardMainImage(kScenarioNumber)
        .MeasuredProgram(kA, room)
        .Fill(kA + 5, room + 3, 0x01);
}

CommandScenario Splice(const std::string& name, MainImageBuilder image, std::vector<int> answers,
                       bool appends) {
    CommandScenario s;
    s.name = name;
    s.splice = true;
    s.appends = appends;
    s.lay = [image](const Layout& at) mutable {
        LayScenarioCard(at);
        Put(at.Card("STARTUP.BIN"), image.bytes());
    };
    s.before = [answers](ProgramFolder& scene) {
        scene.Open();
        scene.Choose(scene.at.Card("STARTUP.BIN"));
        scene.Pick(kScenarioNumber);
        for (int a : answers)
            scene.Answer(a);
    };
    s.command = [](ProgramFolder& scene) { scene.Click(kIdWrite); };
    return s;
}

CommandScenario WriteRecord(const std::string& name, bool jukebox, bool withSound,
                            const std::string& record) {
    CommandScenario s;
    s.name = name;
    s.record = record;
    s.jukebox = jukebox;
    if (withSound)
        s.soundCopy = jukebox ? "SONG03.wav" : "VELM_SONG.wav";
    s.lay = LayScenarioCard;
    s.before = [=](ProgramFolder& scene) {
        scene.Open();
        if (withSound) {
            scene.Choose(scene.at.Card("song.wav"));
            scene.Click(kIdLoad);
        }
        if (jukebox && !scene.host->GetCheck(kIdJukebox))
            scene.Click(kIdJukebox);
        scene.Choose(scene.at.Card(record));
    };
    s.command = [](ProgramFolder& scene) { scene.Click(kIdWrite); };
    return s;
}

std::vector<CommandScenario> MakeScenarios() {
    std::vector<CommandScenario> all;
    {
        CommandScenario s;
        s.name = "start-up";
        s.lay = LayScenarioCard;
        s.before = [](ProgramFolder&) {};
        s.command = [](ProgramFolder& scene) { scene.Open(); };
        all.push_back(s);
    }
    {
        CommandScenario s;
        s.name = "close-save";
        s.closes = true;
        s.lay = LayScenarioCard;
        s.before = [](ProgramFolder& scene) {
            scene.Open();
            // Into jukebox mode (a run after an interrupted one may start there already).
            if (!scene.host->GetCheck(kIdJukebox))
                scene.Click(kIdJukebox);
            scene.host->Type(kIdSongCount, "9");
        };
        s.command = [](ProgramFolder& scene) { scene.Click(kIdCancel); };
        all.push_back(s);
    }
    for (bool wav : {true, false}) {
        CommandScenario s;
        s.name = wav ? "load-wav" : "load-record";
        s.loads = wav ? "song.wav" : "SONG_DATA.BIN";
        s.lay = LayScenarioCard;
        s.before = [file = s.loads](ProgramFolder& scene) {
            scene.Open();
            scene.Choose(scene.at.Card(file));
        };
        s.command = [](ProgramFolder& scene) { scene.Click(kIdLoad); };
        all.push_back(s);
    }
    all.push_back(WriteRecord("write-single", false, false, "SONG03.BIN"));
    all.push_back(WriteRecord("write-jukebox", true, false, "SONG03.BIN"));
    all.push_back(WriteRecord("write-jukebox-copy", true, true, "SONG03.BIN"));
    all.push_back(WriteRecord("write-copy", false, true, "SONG_DATA.BIN"));
    all.push_back(Splice("splice-header", WithHeader(200), {}, false));
    all.push_back(Splice("splice-measured-yes", Measured(50), {IDYES}, false));
    all.push_back(Splice("splice-append-112", WithHeader(3), {IDOK}, true));
    all.push_back(Splice("splice-append-no", Measured(50), {IDNO}, true));
    {
        // The handler lies in the old program's room, at its header's last byte: its jump at
        // kA + 20 leads to the handler at 0x1000 whose operand names kA. The program written
        // behind the header would cover the bytes the handler steps over.
        constexpr int32_t t = kA + 8;
        MainImageBuilder covered = WithHeader(200);
        covered.Dispatch(kStdDispatchAt, kScenarioNumber, t).JumpHandler(t, kStdHandlerAt, kA);
        CommandScenario s = Splice("splice-covers-dispatch", covered, {}, false);
        s.refused = true;
        all.push_back(s);
    }
    return all;
}

}  // namespace

// Built once and kept, so the pointers from FindCommandScenario stay valid.
const std::vector<CommandScenario>& CommandScenarios() {
    static const std::vector<CommandScenario> all = MakeScenarios();
    return all;
}

const CommandScenario* FindCommandScenario(const std::string& name) {
    for (const CommandScenario& s : CommandScenarios()) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

int32_t ScenarioOldProgramAt() {
    return kA;
}

// The position just behind the 82 of the standard handler, 0x1000 + 11 = 0x100B, where the address
// of the old program is stored.
int32_t ScenarioOperandAt() {
    return kStdR;
}

// Gives 81 05 00 00 00 83: the jump goes to offset 5, the end instruction right behind it.
Bytes ScenarioSongProgram() {
    return ProgramBuilder().Jump(5).End().bytes();
}

}  // namespace utaba::testing
