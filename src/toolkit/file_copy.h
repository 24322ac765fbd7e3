// Copying a file so that the destination is never left half-written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/file.h"

namespace utaba {

class CReplacement;

enum class CopyOutcome {
    Copied,     // `to` holds (or, prepared, is ready to take) a complete copy of `from`
    SameFile,   // both names lead to the same file: nothing to copy, and nothing was touched
    Failed,     // `to` is as it was before (an older file stays whole)
    Cancelled,  // stopped on the way by its progress: `to` is as it was, no new file is left
};

// Told after each piece of a copy: `done` of `total` bytes. Returns false to stop the copy.
using CopyProgress = std::function<bool(uint64_t done, uint64_t total)>;

// Copies `from` into a new file beside `to` through `out` (Begin is called here), flushed and
// read back past the cache against `from`, but not yet in `to`'s place: out.Commit() puts it
// there. Copied when prepared; anything else leaves `to` as it was and no new file (Failed also
// when the read-back found other bytes). On Failed, `reason` (when given) gets why: the
// system's words or ours. When `from` and `to` are the same file (also through another
// spelling or a link) nothing is done, so a file is never cut while it is its own source.
// `from` must be a regular file.
CopyOutcome PrepareCopy(const std::string& from, const std::string& to, CReplacement& out,
                        const CopyProgress& progress = nullptr, std::string* reason = nullptr);

// Copies `from` to `to`, replacing a file of that name: PrepareCopy, then the new file is
// renamed over `to`, so a failure or an interruption never leaves a half-written file under
// `to`'s name.
CopyOutcome CopyFileSafely(const std::string& from, const std::string& to,
                           const CopyProgress& progress = nullptr, std::string* reason = nullptr);

// True when both paths exist and name the same file.
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace utaba
