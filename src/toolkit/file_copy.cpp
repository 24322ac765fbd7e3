/*
 * Checks for one and the same file before anything is opened, then fills a replacement and commits
 * it last; a FileError on the way becomes Failed, other exceptions pass through.
 */
#include "toolkit/file_copy.h"

#include "toolkit/atomic_file.h"
#include "toolkit/file.h"

namespace utaba {

CopyOutcome CopyFileSafely(const std::string& from, const std::string& to) {
    if (IsSameFile(from, to))
        return CopyOutcome::SameFile;
    try {
        CReplacement replacement;
        if (!replacement.Begin(to) || !detail::CopyInto(from, replacement))
            return CopyOutcome::Failed;
        replacement.Commit();
        return CopyOutcome::Copied;
    } catch (const FileError&) {
        return CopyOutcome::Failed;
    }
}

}  // namespace utaba
