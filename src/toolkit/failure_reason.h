// Why the last file step of this thread failed, in the system's own words: what a command-line
// front end adds to a failure line after the file's path (a window shows only its message).
#pragma once

#include <string>

namespace utaba {

// Records the reason for system error `code` (errno on POSIX, GetLastError() on Windows) as
// the last failure of this thread.
void NoteSystemFailure(int code);
// Records `reason`, a text of our own, as the last failure of this thread.
void NoteFailureReason(std::string reason);
// The last failure's reason, empty when none was noted since ClearFailureReason().
const std::string& LastFailureReason();
void ClearFailureReason();

// The system's text for error `code`, in the language the system's locale gives ("Read-only
// file system", "読み取り専用のファイルシステムです"), without a final line break.
std::string SystemErrorText(int code);

}  // namespace utaba
