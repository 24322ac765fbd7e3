// The commands that the system-call fault sweep runs, each in a folder of its own: what lies in
// the folder beforehand, what the user did before the command, the command itself, and which
// messages the user must see when one file call of the command fails.
//
// A folder holds the pretend executable's folder app/ (Utaba.ini, VELM2/, Ninshiki.csv, the
// backups/ of the main program image) and the card card/.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/utaba_dlg.h"
#include "support/scripted_host.h"

namespace utaba::faults {

using Bytes = std::vector<uint8_t>;

struct Layout {
    std::string root;
    std::string App(const std::string& name) const { return root + "/app/" + name; }
    std::string Card(const std::string& name) const { return root + "/card/" + name; }
    std::string Exe() const { return App("Utaba"); }
    std::string Ini() const { return App("Utaba.ini"); }
    std::string Backups() const { return App("backups"); }
};

// The program as the driver runs it: the main dialog on the scripted host, with the pretend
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
    std::unique_ptr<testing::ScriptedHost> host;
    std::unique_ptr<CUtabaDlg> dlg;
};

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
    int id = 0;  // 0: the file-error text naming `path`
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

struct Scenario {
    std::string name;
    // Writes the files of the folder.
    std::function<void(const Layout&)> lay;
    // What the user did before the command (opening the program included).
    std::function<void(Scene&)> before;
    // The command; the shim counts from its start.
    std::function<void(Scene&)> command;
    // The outcome when `call` fails with an error; nothing (std::nullopt) when the failure of
    // that call is not seen by the user at all (the reference messages again).
    std::function<Outcome(const FailedCall&)> onFailure;
    bool splice = false;   // the command splices into card/STARTUP.BIN
    bool appends = false;  // ... at its end
};

const std::vector<Scenario>& Scenarios();
const Scenario* FindScenario(const std::string& name);

// The messages of a run without fault, as an outcome.
Outcome Reference(const std::vector<int>& ids);

// Where the standard main image keeps the dispatch operand and the old program.
int32_t DispatchOperandAt();
int32_t OldProgramAt();
Bytes SongProgram();

}  // namespace utaba::faults
