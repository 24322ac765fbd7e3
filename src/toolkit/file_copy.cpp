#include "toolkit/file_copy.h"

#include "toolkit/atomic_file.h"
#include "toolkit/file.h"
#include "toolkit/read_back.h"

namespace utaba {

CopyOutcome PrepareCopy(const std::string& from, const std::string& to, CReplacement& out,
                        const CopyProgress& progress) {
    if (IsSameFile(from, to))
        return CopyOutcome::SameFile;
    try {
        if (!out.Begin(to))
            return CopyOutcome::Failed;
        const CopyOutcome copied = detail::CopyInto(from, out, progress);
        if (copied != CopyOutcome::Copied) {
            out.Discard();
            return copied;
        }
        out.SetReadBack(
            [from](const std::string& written) { return FileHoldsCopyOf(written, from); });
        return out.Prepare() ? CopyOutcome::Copied : CopyOutcome::Failed;
    } catch (const FileError&) {
        out.Discard();
        return CopyOutcome::Failed;
    }
}

CopyOutcome CopyFileSafely(const std::string& from, const std::string& to,
                           const CopyProgress& progress) {
    CReplacement replacement;
    const CopyOutcome prepared = PrepareCopy(from, to, replacement, progress);
    if (prepared != CopyOutcome::Copied)
        return prepared;
    try {
        return replacement.Commit() ? CopyOutcome::Copied : CopyOutcome::Failed;
    } catch (const FileError&) {
        return CopyOutcome::Failed;
    }
}

}  // namespace utaba
