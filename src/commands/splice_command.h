// The Write command's road to STARTUP.BIN: the song program of the mode, the recognition number
// that the person chooses, the questions and the messages around the program layer's locator
// and splice, with a copy of the main image kept before the first write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "program/locator.h"
#include "program/splice.h"
#include "toolkit/file.h"

namespace utaba {

class CommandUi;

struct SpliceJob {
    std::string mainPath;         // the card's STARTUP.BIN, a full path
    std::string programPath;      // the song program image to splice in
    bool programIsMakers = true;  // it is the robot maker's image beside the executable
    // The settings file whose PROGRAM/BINARY_DISPATCH offers the number (default 23) and
    // remembers the number found; empty: the number is offered from 23 and not remembered.
    std::string rememberIn;
    // Where the main image is kept before the first write; empty: no copy is kept.
    std::string keptCopiesFolder;
};

// How the splice command ended; the writer's part of it is a SpliceWriteResult.
enum class SpliceStatus {
    Written,     // the song program is in the main image, flushed; kMsgProgramWritten was said
    Cancelled,   // the person cancelled the picker or a question: nothing was written
    Unanswered,  // a question had no answer: nothing was written
    Failed,      // a step failed and said so: nothing was written
};

struct SpliceReport {
    SpliceStatus status = SpliceStatus::Failed;
    int32_t number = 0;     // the recognition number, once chosen
    SplicePlan plan;        // what was written, for Written
    bool copyKept = false;  // a copy of the main image was kept before the write
};

// One splice, step by step: Open the main image, Locate the chosen number's program, Splice.
class SpliceSession {
  public:
    explicit SpliceSession(const SpliceJob& job) : job_(job) {}

    // Opens the main image for reading and reads its dispatch window; kMsgBinaryReadFailed when
    // it cannot be opened. The image stays open for reading until Locate has run.
    bool Open(CommandUi& ui);
    // Lets the person choose the number (offered from the remembered one) and finds the program
    // that it starts; false when the person cancelled, or after kMsgDispatchNotFound when the
    // image has no dispatch code for it. The number found is remembered.
    bool Locate(CommandUi& ui, SpliceReport& report);
    // Splices `program` in place of the located program: asks where the choice is the
    // person's (AskWhereToSplice), scans the relocations (kMsgRelocOverflow when the table is
    // full), keeps a copy of the main image, writes and flushes (kMsgProgramWritten), or puts
    // the old image back after a failed write and throws its FileError; nothing unless Locate
    // found the program. kMsgProgramOpenFailed when the image cannot be opened for writing, or
    // when the program would start where the dispatch operand cannot name it (2 GiB on).
    void Splice(SongProgram& program, CommandUi& ui, SpliceReport& report);

  private:
    SpliceJob job_;
    CFile reading_;
    // The bytes that the locator read: also the old bytes that a failed write puts back.
    LocatorBuffer buffer_;
    uint32_t windowSize_ = 0;
    std::optional<DispatchSite> site_;
};

// The whole road: loads the song program `job.programPath` into `program` (kMsgBinaryReadFailed
// when it cannot be), then Open, Locate and Splice.
SpliceReport SpliceIntoMainProgram(const SpliceJob& job, SongProgram& program, CommandUi& ui);

}  // namespace utaba
