// What is on a card (or in one of its files): the records with their sound copies, the jukebox
// count and whether it matches the records, and every recognition number whose dispatch code
// STARTUP.BIN holds, with the program it starts. A front end prints the facts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "program/locator.h"
#include "songdata/song_settings.h"
#include "toolkit/file.h"

namespace utaba {

struct SoundFacts {
    std::string name;                      // the sound copy's file name beside the record
    bool present = false;                  // the file is there (readable or not)
    std::optional<std::string> readError;  // why it could not be read
    bool riffWave = false;                 // it begins as a RIFF/WAVE file does
    std::optional<uint64_t> length;        // tenths of a second, from its header
};

struct RecordFacts {
    std::string name;
    std::string path;
    std::optional<std::string> readError;  // why it could not be read
    std::optional<SongSettings> settings;  // nothing: unreadable or shorter than 16 bytes
    SoundFacts sound;
    // The record's song length is not the (low 16 bits of the) sound copy's length.
    bool lengthDiffers() const {
        return settings && sound.length &&
               settings->songLength != static_cast<uint16_t>(*sound.length);
    }
};

struct CountFacts {
    std::optional<std::string> readError;
    std::optional<uint16_t> value;  // nothing: unreadable or shorter than 2 bytes
    bool valid = false;             // 00 and a count from 1 to 59, nothing more
    std::vector<int> missing;       // SONGnn.BIN up to the count that are not there
    std::vector<int> surplus;       // SONGnn.BIN beyond the count
};

struct DispatchFacts {
    int32_t number = 0;
    std::optional<std::string> word;
    DispatchSite site;
    std::optional<std::string> songProgram;  // the known song program that it starts
};

// A file that could not be read: its path and why.
struct ReadProblem {
    std::string path;
    std::string reason;
};

struct StartupFacts {
    std::string path;
    std::optional<std::string> readError;
    uint64_t length = 0;
    std::vector<DispatchFacts> dispatch;
    // Song programs of the program folder that are there but could not be read (so that no
    // number is shown as starting them).
    std::vector<ReadProblem> programErrors;
};

// Why the one file asked for could not be opened.
struct OpenProblem {
    FileErrorKind kind = FileErrorKind::Generic;
    std::string reason;
};

// A new file that a write makes beside the file it replaces, left on the card because the write
// was cut off before it could remove it (a power cut, a killed program).
struct HalfWrittenFacts {
    std::string name;               // its own name: ~TARGET.<process>-<counter>.utaba-tmp
    std::string target;             // the name of the file it was to replace
    std::optional<uint64_t> bytes;  // its size, when it could be read
};

struct CardFacts {
    std::vector<RecordFacts> records;
    std::optional<CountFacts> count;  // nothing: no SONG_NO.BIN was inspected
    std::vector<int> jukeboxNumbers;  // the nn of every SONGnn.BIN inspected
    std::optional<StartupFacts> startup;
    bool wordsMissing = false;     // the word list could not be read
    bool wordsUnreadable = false;  // ... though it is there
    std::string wordFile;
    std::string wordsError;  // why, when it could not
    // The card's folder could not be listed: why.
    std::optional<std::string> folderError;
    // The one file asked for could not be opened; nothing else was looked at.
    std::optional<OpenProblem> pathProblem;

    // True when a file or folder that was looked at is there but could not be read.
    bool AnyReadError() const;

    // The half-written new files in the inspected folder, by name.
    std::vector<HalfWrittenFacts> halfWritten;
};

// Where the known song programs and the words are.
struct InspectJob {
    std::string path;           // a card's folder or one of its files
    std::string programFolder;  // the folder whose VELM2 holds the known song programs
    std::string wordFile;       // the recognition word list
};

// The facts of `job.path`: every file of the folder that Utaba writes, or the one file, each
// opened once. Files that cannot be read are facts too (their readError, with the system's
// reason); a failed read never ends the inspection, except that of the one file asked for.
CardFacts InspectCard(const InspectJob& job);

// The nn of a jukebox record name SONGnn.BIN (two digits, any case), or 0.
int JukeboxNumberOf(const std::string& name);

}  // namespace utaba
