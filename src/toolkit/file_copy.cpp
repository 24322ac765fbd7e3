#include "toolkit/file_copy.h"

#include "toolkit/atomic_file.h"

namespace utaba {
namespace {

CopyOutcome Failed(const std::string& why, std::string* reason) {
    if (reason)
        *reason = why;
    return CopyOutcome::Failed;
}

}  // namespace

CopyOutcome CopyFileSafely(const std::string& from, const std::string& to, std::string* reason) {
    if (IsSameFile(from, to))
        return CopyOutcome::SameFile;
    try {
        CReplacement replacement;
        if (FileResult begun = replacement.Begin(to); !begun)
            return Failed(begun.reason, reason);
        if (FileResult copied = detail::CopyInto(from, replacement); !copied)
            return Failed(copied.reason, reason);
        replacement.Commit();
        return CopyOutcome::Copied;
    } catch (const FileError& e) {
        return Failed(e.reason, reason);
    }
}

}  // namespace utaba
