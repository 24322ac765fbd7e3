// The rules of the system-call fault sweep for the commands of the fault tests
// (support/command_scenarios.h): which messages the user must see when one file call of a
// command fails, and how the shim's log of calls is read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/command_scenarios.h"

namespace utaba::faults {

using Bytes = std::vector<uint8_t>;

using testing::Layout;
using testing::ProgramFolder;

// One file call of a command, as the preload shim saw it.
struct Call {
    long n = 0;
    std::string call;   // open, openat, read, write, fsync, fdatasync, rename, ...
    std::string path;   // the file's path (a rename's new name)
    std::string from;   // a rename's old name
    long openedBy = 0;  // for a call on a descriptor: n of the open that made it
    // Filled by Annotate from the calls before it:
    std::string file;  // `path` with a temporary file's name taken back to its target's
    bool temporary = false;
    bool folder = false;    // a call on the folder of `file`, after `file` was replaced
    bool opens = false;     // the call opens `path` (or locks it as part of opening it)
    int nthOpenOfFile = 0;  // which open of `file` this call belongs to (1 = the first)
};

// Reads a shim log; fills the annotations.
std::vector<Call> ReadCallLog(const std::string& logPath);
void Annotate(std::vector<Call>& calls);
// The target of a temporary file `~NAME.<unique>.utaba-tmp` (the path itself for any other).
std::string TargetOfTemporary(const std::string& path, bool* temporary = nullptr);

// One message of an expected outcome: a message of the table, or the file-error text for the
// fault's kind of error with a path.
struct Expected {
    int id = 0;  // 0: the file-error text naming `path`; else message `id` with %1 `path`
    std::string path;
};
using Outcome = std::vector<Expected>;

// What the rules below are told about a failed call.
struct FailedCall {
    const Call& call;
    const Layout& at;
    const std::vector<int>& reference;  // the messages of the run without fault
    int error;                          // the error number that the call returned
    // The card is pulled: every later call fails too. A failure after which the command goes
    // on is then followed by what the next failing call that the user is told of shows,
    // which `next` gives.
    bool pulled = false;
    std::function<std::vector<Expected>()> next;
    // What follows a failure after which the command goes on: `rest` of the run without fault,
    // or, when the card is pulled, what the next failure shows.
    std::vector<Expected> GoesOn(const std::vector<Expected>& rest) const;
};

// A command of the fault tests with the sweep's rule for its failures: the outcome when
// `call` fails with an error.
struct Scenario : testing::CommandScenario {
    std::function<Outcome(const FailedCall&)> onFailure;
    // A restore: the card's file that it puts back.
    std::string restores;
};

// The commands of support/command_scenarios.h, then those that no window runs, over the core
// with the dialog's CommandUi: a whole jukebox card of two songs (SONG03 over the old one,
// SONG04 new) from sounds/a.wav and sounds/b.wav ("write-jukebox-card"), and the kept copy
// kKeptRecord of SONG_DATA.BIN put back ("restore").
const std::vector<Scenario>& Scenarios();
const Scenario* FindScenario(const std::string& name);

// The kept copy of card/SONG_DATA.BIN in app/backups/ that the restore puts back.
extern const char* const kKeptRecord;

// The messages of a run without fault, as an outcome.
Outcome Reference(const std::vector<int>& ids);

// Where the standard main image keeps the dispatch operand and the old program.
int32_t DispatchOperandAt();
int32_t OldProgramAt();
Bytes SongProgram();

}  // namespace utaba::faults
