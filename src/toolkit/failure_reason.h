// The system's words for why a step failed: what a failed FileResult or FileError carries as
// its reason, and what a command-line front end adds to a failure line after the file's path
// (a window shows only its message).
#pragma once

#include <string>

namespace utaba {

// The system's text for error `code` (errno on POSIX, GetLastError() on Windows), in the
// language the system's locale gives ("Read-only file system",
// "読み取り専用のファイルシステムです"), without a final line break.
std::string SystemErrorText(int code);

}  // namespace utaba
