// The commands that the fault tests run, each in a folder of its own: what lies in the folder
// beforehand, what the user did before the command, and the command itself. The seam's fault
// matrix (tests/dialogs/fault_matrix_test.cpp) and the system-call sweep (tests/faults) run this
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

#include "support/program_folder.h"

namespace utaba::testing {

using Bytes = std::vector<uint8_t>;

struct CommandScenario {
    std::string name;
    // Writes the files of the folder.
    std::function<void(const Layout&)> lay;
    // What the user did before the command (opening the program included).
    std::function<void(ProgramFolder&)> before;
    // The command.
    std::function<void(ProgramFolder&)> command;
    std::string loads;      // a Load: the card's file that it reads
    std::string record;     // a Write of a record: the card's record file
    std::string soundCopy;  // ... and its sound copy (empty without one)
    bool jukebox = false;   // ... in jukebox mode (with the count file)
    bool splice = false;    // the command splices into card/STARTUP.BIN
    bool appends = false;   // ... at its end
    // ... in place, over its own dispatch code: refused before anything is written (110)
    bool refused = false;
    bool closes = false;  // the command ends the dialog
};

// Start-up, close saving the mode, Load of a WAV and of a record, Write of a record (single
// song, jukebox, jukebox with the sound copy, with the sound copy) and the five splices (behind
// a header, over a measured program answering Yes, appended after 112 and after No, and one
// behind a header that is refused because its write would cover the handler).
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
