// Runs a program in a child process, as a user's shell would, and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace utaba::testing {

struct ProcessResult {
    int exit = -1;    // the exit status; -1 when it could not be run or did not exit
    std::string out;  // standard output, as bytes
    std::string err;  // standard error, as bytes
};

// Runs `program` with `args` (UTF-8) in the folder `cwd`, with standard input empty, and waits
// for it to end. Its output goes through files in `scratch`, so nothing can block.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::string& scratch);

}  // namespace utaba::testing
