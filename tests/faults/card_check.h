// What a user finds on the card and beside the program after a command was failed or killed
// at one system call, judged against the folder before the command and after a run without
// fault.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "faults/card_scenarios.h"

namespace utaba::faults {

// Every regular file under `root`, by its path relative to `root`. The settings file's text is
// kept with `root` replaced by "@", so that folders of different cases compare equal.
using Snapshot = std::map<std::string, Bytes>;
Snapshot TakeSnapshot(const std::string& root);

// Sections and keys of a settings file's text: "SECTION/KEY" -> value.
std::map<std::string, std::string> SettingsKeys(const Bytes& text);

// True for the name of a temporary file of the atomic replace (~NAME.<unique>.utaba-tmp).
bool IsTemporaryName(const std::string& path);

// The block that an appended splice writes at `end`: header, the song program moved to
// end + 9, 256 zero bytes.
Bytes AppendedBlock(int32_t end);

struct CardCheck {
    const Scenario& scenario;
    const Snapshot& before;  // the folder when the command started
    const Snapshot& after;   // the folder after the command ran without fault
};

// The problems of a folder after a fault or a kill: every file old or whole new, the main
// program image old, whole new or (`interrupted`: killed, or the card pulled) restorable
// from a backup copy and longer only by a part of an in-place splice's shadow copy, its
// dispatch operand on the old program's place holding the whole old or whole new program, or
// on a complete program appended at the old end (an append or the shadow copy), every
// settings key kept and a command's keys never half old and half new, no temporary file left
// (unless `interrupted`).
std::vector<std::string> CheckCard(const CardCheck& check, const std::string& root,
                                   bool interrupted);

// The problems of a folder after the command was run once more without fault, following an
// interrupted run: every file whole new, no temporary file anywhere; the main program image
// starts a complete new program (after an in-place splice that was interrupted on its shadow
// copy, the one there).
std::vector<std::string> CheckRerun(const CardCheck& check, const std::string& root);

}  // namespace utaba::faults
