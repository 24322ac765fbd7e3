// Copying a file so that the destination is never left half-written.
#pragma once

#include <string>

#include "toolkit/file.h"

namespace utaba {

enum class CopyOutcome {
    Copied,    // `to` now holds a complete copy of `from`
    SameFile,  // both names lead to the same file: nothing to copy, and nothing was touched
    Failed,    // `to` is as it was before (an older file stays whole)
};

// Copies `from` to `to`, replacing a file of that name. The bytes go to a new file in `to`'s
// folder (a CReplacement), which is flushed and renamed over `to` only once it is complete, so
// a failure or an interruption never leaves a half-written file under `to`'s name. When `from`
// and `to` are the same file (also through another spelling or a link) nothing is done, so a
// file is never cut while it is its own source. `from` must be a regular file. On Failed,
// `reason` (when given) gets why: the system's words or ours.
CopyOutcome CopyFileSafely(const std::string& from, const std::string& to,
                           std::string* reason = nullptr);

// True when both paths exist and name the same file.
bool IsSameFile(const std::string& a, const std::string& b);

class CReplacement;

namespace detail {
// The system's step of CopyFileSafely: copies all of `from` into the new file of `out`.
// A failure (or a thrown FileError) when the copy could not be made.
FileResult CopyInto(const std::string& from, CReplacement& out);
}  // namespace detail

}  // namespace utaba
