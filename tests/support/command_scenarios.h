// The commands that the fault tests run, each in a folder of its own: what lies in the folder
// beforehand, what the user did before the command, and the command itself. The seam's fault
// matrix (tests/app/fault_matrix_test.cpp) and the system-call sweep (tests/faults) run this
// one table, each with its own rules for what the user must see when a step fails.
//
// A folder holds the pretend executable's folder app/ (Utaba.ini, VELM2/, Ninshiki.csv, the
// backups/ of the main program image) and the card card/.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/utaba_dlg.h"
#include "support/scripted_host.h"

namespace utaba::testing {

using Bytes = std::vector<uint8_t>;

// The paths of a scenario's folder `root`; a name is given with "/" and comes back as a path of
// the system.
struct Layout {
    std::string root;
    std::string App(const std::string& name) const { return In("app/" + name); }
    std::string Card(const std::string& name) const { return In("card/" + name); }
    std::string Exe() const { return App("Utaba"); }
    std::string Ini() const { return App("Utaba.ini"); }
    std::string Backups() const { return App("backups"); }
    std::string In(const std::string& relative) const;
};

// The program as a scenario runs it: the main dialog on the scripted host, with the pretend
// executable of a layout.
class Scene {
  public:
    explicit Scene(const Layout& at);
    ~Scene();

    void Open();
    // The next file dialog answers `path`.
    void Choose(const std::string& path);
    // The next picker gets `number` typed, then OK.
    void Pick(int number);
    // The next question is answered `answer`.
    void Answer(int answer);
    void Click(int id);

    const std::vector<MessageRequest>& Messages() const;

    Layout at;
    std::unique_ptr<ScriptedHost> host;
    std::unique_ptr<CUtabaDlg> dlg;
};

struct CommandScenario {
    std::string name;
    // Writes the files of the folder.
    std::function<void(const Layout&)> lay;
    // What the user did before the command (opening the program included).
    std::function<void(Scene&)> before;
    // The command.
    std::function<void(Scene&)> command;
    std::string loads;      // a Load: the card's file that it reads
    std::string record;     // a Write of a record: the card's record file
    std::string soundCopy;  // ... and its sound copy (empty without one)
    bool jukebox = false;   // ... in jukebox mode (with the count file)
    bool splice = false;    // the command splices into card/STARTUP.BIN
    bool appends = false;   // ... at its end
    bool closes = false;    // the command ends the dialog
};

// Start-up, close saving the mode, Load of a WAV and of a record, Write of a record (single
// song, jukebox, jukebox with the sound copy, with the sound copy) and the four splices (behind
// a header, over a measured program answering Yes, appended after 112 and after No).
const std::vector<CommandScenario>& CommandScenarios();
const CommandScenario* FindCommandScenario(const std::string& name);

// Writes the card and the files beside the program that every scenario starts from:
// card/SONG_DATA.BIN, SONG03.BIN, SONG_NO.BIN (2), song.wav (8 seconds), VELM_SONG.wav,
// SONG03.wav; app/Utaba.ini, VELM2/VELM_SONG.BIN, Ninshiki.csv.
void LayScenarioCard(const Layout& at);

// The recognition number that the splices pick, where its old program and its dispatch operand
// stand in the card's STARTUP.BIN, and the song program beside the executable.
constexpr int kScenarioNumber = 30;
int32_t ScenarioOldProgramAt();
int32_t ScenarioOperandAt();
Bytes ScenarioSongProgram();

}  // namespace utaba::testing
