// Starting a test's child program on Windows with standard handles of the test's choosing.
#pragma once

#ifdef _WIN32
#include <string>
#include <vector>

#include "toolkit/win32/win32_api.h"

namespace utaba::testing {

// `program` and `args` (UTF-8) as one command line, each quoted as the C runtime splits it.
std::wstring CommandLineOf(const std::string& program, const std::vector<std::string>& args);

// Runs `program` with `args` in the folder `cwd`, standard input, output and error on `in`,
// `out` and `err` (inheritable handles, which stay the caller's), created with `flags`, and
// waits for it to end. Its exit status; -1 when it could not be started.
int RunWithHandles(const std::string& program, const std::vector<std::string>& args,
                   const std::string& cwd, HANDLE in, HANDLE out, HANDLE err, DWORD flags);

}  // namespace utaba::testing
#endif
