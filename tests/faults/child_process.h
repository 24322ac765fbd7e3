// Running a test program as a child process with an environment of its own, its output in a
// file, and a time limit after which it is killed, so that a hang fails the case instead of
// the suite.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace utaba::faults {

struct ChildResult {
    bool exited = false;  // it returned from main or called exit
    int status = -1;      // its exit status, when it exited
    int signal = 0;       // the signal that ended it, when one did
    bool timedOut = false;
    std::string output;  // what it wrote to standard output and standard error
};

// Runs `argv` with the test's own environment plus `env` (a value replaces a variable of the
// same name). Waits at most `seconds`.
ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& env, double seconds = 30);

// The file's contents, or "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace utaba::faults
