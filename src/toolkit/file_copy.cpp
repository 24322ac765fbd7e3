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

// The copy step of PrepareCopy, the same on every system: all of `from` into the new file that
// `out` made and holds open, which PrepareCopy then flushes. On POSIX systems the kernel copies
// the bytes (copy_file_range) where the file systems allow it; otherwise, and on Windows, they
// pass through the file class in pieces of 1 MB. Every piece goes through the fault seam. With a
// progress to tell, the copy goes in steps of 1 MB (a twentieth of a second on a card that takes
// 20 MB/s), so that its progress is told and it can be stopped between two of them. The
// system's own copy (CopyFileExW) is not used on Windows: Wine's tells no progress before its
// end. The new file is a plain file of its own, whatever the source's attributes (read-only,
// hidden), so that the next write can replace it and it is seen on the card. Failed, with
// `reason` (when given) set, or a FileError thrown, when the copy could not be made; Cancelled
// when `progress` stopped it.
CopyOutcome CopyInto(const std::string& from, CReplacement& out, const CopyProgress& progress,
                     std::string* reason) {
    constexpr uint64_t kStep = 1u << 20;
    CFile in;
    if (FileResult opened = in.Open(from, CFile::Mode::Read); !opened) {
        if (reason)
            *reason = opened.reason;
        return CopyOutcome::Failed;
    }
    const uint64_t total = progress ? in.SeekToEnd() : 0;
    if (progress)
        in.Seek(0);
    uint64_t done = 0;
    for (;;) {
        const uint64_t n = out.File().CopyFrom(in, progress ? kStep : UINT64_MAX);
        done += n;
        if (!progress || n < kStep)
            break;
        if (!progress(done, total))
            return CopyOutcome::Cancelled;
    }
    if (progress && !progress(done, total))
        return CopyOutcome::Cancelled;
    in.Close();
    return CopyOutcome::Copied;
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
        const CopyOutcome copied = CopyInto(from, out, telling, reason);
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
