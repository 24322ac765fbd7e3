// The copy step of CopyFileSafely on POSIX systems: the kernel copies the bytes
// (copy_file_range) where the file systems allow it; otherwise they pass through the file class
// in pieces of 1 MB. Either way every piece goes through the fault seam. The copy goes in steps
// of 1 MB (a twentieth of a second on a card that takes 20 MB/s), so that its progress is told
// and it can be stopped between two of them.
#include "toolkit/atomic_file.h"
#include "toolkit/file.h"
#include "toolkit/file_copy.h"

namespace utaba::detail {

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

}  // namespace utaba::detail
