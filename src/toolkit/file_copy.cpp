#include "toolkit/file_copy.h"

#include <utility>

#include "toolkit/atomic_file.h"
#include "toolkit/file.h"
#include "toolkit/read_back.h"

namespace utaba {
namespace {

CopyOutcome Failed(const std::string& why, std::string* reason) {
    if (reason)
        *reason = why;
    return CopyOutcome::Failed;
}

}  // namespace

CopyOutcome PrepareCopy(const std::string& from, const std::string& to, CReplacement& out,
                        const CopyProgress& progress, std::string* reason) {
    if (IsSameFile(from, to))
        return CopyOutcome::SameFile;
    try {
        if (FileResult begun = out.Begin(to); !begun)
            return Failed(begun.reason, reason);
        std::pair<uint64_t, uint64_t> told{0, 0};  // what the copy told last: done, total
        CopyProgress telling;
        if (progress) {
            telling = [&](uint64_t done, uint64_t total) {
                told = {done, total};
                return progress(done, total);
            };
        }
        const CopyOutcome copied = detail::CopyInto(from, out, telling, reason);
        if (copied != CopyOutcome::Copied) {
            out.Discard();
            return copied;
        }
        out.SetReadBack(
            [from](const std::string& written) { return FileHoldsCopyOf(written, from); });
        if (FileResult prepared = out.Prepare(); !prepared)
            return Failed(prepared.reason, reason);
        // The flush and the read-back of a large copy take a while too: a stop asked for
        // meanwhile is honoured here, before the copy can take its place.
        if (progress) {
            if (!progress(told.first, told.second)) {
                out.Discard();
                return CopyOutcome::Cancelled;
            }
        }
        return CopyOutcome::Copied;
    } catch (const FileError& e) {
        out.Discard();
        return Failed(e.reason, reason);
    }
}

CopyOutcome CopyFileSafely(const std::string& from, const std::string& to,
                           const CopyProgress& progress, std::string* reason) {
    CReplacement replacement;
    const CopyOutcome prepared = PrepareCopy(from, to, replacement, progress, reason);
    if (prepared != CopyOutcome::Copied)
        return prepared;
    try {
        if (FileResult committed = replacement.Commit(); !committed)
            return Failed(committed.reason, reason);
        return CopyOutcome::Copied;
    } catch (const FileError& e) {
        return Failed(e.reason, reason);
    }
}

}  // namespace utaba
