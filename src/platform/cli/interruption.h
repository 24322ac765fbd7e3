// Ctrl-C while utaba-card copies a sound: the copy stops, its new file is removed and the
// command ends with its failure, instead of the program dying with a half-written file on the
// card. Outside a copy the signals keep their ordinary effect.
#pragma once

#include <string>

namespace utaba::cli {

// While it lives, SIGINT and SIGTERM (on Windows Ctrl-C, Ctrl-Break and the console window's
// close) only mark the program as interrupted; the step asks Interrupted() between two pieces
// and stops. The ordinary handling comes back when it ends. On Windows the console's close
// waits (up to about four seconds, as long as the system grants) until it has ended, so that the
// copy's new file is gone first.
class InterruptibleStep {
  public:
    InterruptibleStep();
    ~InterruptibleStep();
    InterruptibleStep(const InterruptibleStep&) = delete;
    InterruptibleStep& operator=(const InterruptibleStep&) = delete;

    // True once a signal came while a step ran.
    static bool Interrupted();
    // What came, as the failure's reason says it: "interrupted by SIGINT".
    static std::string Reason();
};

// True when standard error is a terminal (a console on Windows).
bool ErrorIsTerminal();

}  // namespace utaba::cli
