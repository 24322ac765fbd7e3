// The copy step of CopyFileSafely on Windows: the bytes pass through the file class in pieces of
// 1 MB (ReadFile, WriteFile) into the new file that the replacement made and holds open, which
// the replacement then flushes. The system's own copy (CopyFileExW) is not used: Wine's tells no
// progress before its end, so its copy could neither show how far it is nor be stopped on the
// way. In steps of 1 MB (a twentieth of a second on a card that takes 20 MB/s) the progress is
// told and the copy can be stopped between two of them; every piece goes through the fault seam.
// The new file is a plain file of its own, whatever the source's attributes (read-only, hidden),
// so that the next write can replace it and it is seen on the card.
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
        const uint64_t n = out.File().CopyFrom(in, kStep);
        done += n;
        if (n < kStep)
            break;
        if (progress && !progress(done, total))
            return CopyOutcome::Cancelled;
    }
    if (progress && !progress(done, total))
        return CopyOutcome::Cancelled;
    in.Close();
    return CopyOutcome::Copied;
}

}  // namespace utaba::detail
