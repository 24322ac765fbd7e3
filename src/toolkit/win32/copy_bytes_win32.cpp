// The copy step of CopyFileSafely on Windows: the system's own copy, CopyFileExW, over the new
// file that the replacement made (closed for it; the replacement opens it again to flush it).
// Its progress routine tells the copy's progress and stops it when asked; each piece passes the
// fault seam.
#include <optional>
#include <utility>

#include "toolkit/atomic_file.h"
#include "toolkit/file_copy.h"
#include "toolkit/file_seam.h"
#include "toolkit/win32/win32_api.h"

namespace utaba::detail {
namespace {

// What the progress routine is told: the caller's progress, and the new file, whose every
// piece passes the fault seam as a write step, as the pieces of a copy do on POSIX systems.
struct CopyWatch {
    const CopyProgress* progress;
    const std::string* temp;
    std::optional<FileErrorKind> fault;  // the seam failed a piece
};

DWORD CALLBACK OnCopyProgress(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER,
                              DWORD, DWORD, HANDLE, HANDLE, LPVOID data) {
    auto& watch = *static_cast<CopyWatch*>(data);
    if (done.QuadPart < total.QuadPart) {
        watch.fault = CheckFileStep(FileStep::Write, *watch.temp);
        if (watch.fault)
            return PROGRESS_CANCEL;
    }
    if (!watch.progress || !*watch.progress)
        return PROGRESS_CONTINUE;
    return (*watch.progress)(static_cast<uint64_t>(done.QuadPart),
                             static_cast<uint64_t>(total.QuadPart))
               ? PROGRESS_CONTINUE
               : PROGRESS_CANCEL;
}

}  // namespace

CopyOutcome CopyInto(const std::string& from, CReplacement& out, const CopyProgress& progress,
                     std::string* reason) {
    const auto failed = [reason](std::string why) {
        if (reason)
            *reason = std::move(why);
        return CopyOutcome::Failed;
    };
    const std::string& temp = out.NewPath();
    // The system's copy opens the source and the new file; the fault seam sees those two
    // opens, so a test can fail the copy here too.
    for (const std::string* path : {&from, &temp}) {
        if (auto fault = CheckFileStep(FileStep::Open, *path))
            return failed(FileErrorKindText(*fault));
    }
    out.File().Close();
    const std::wstring source = win32::Widen(from);
    const std::wstring target = win32::Widen(temp);
    CopyWatch watch{&progress, &temp, std::nullopt};
    if (!::CopyFileExW(source.c_str(), target.c_str(), OnCopyProgress, &watch, nullptr, 0)) {
        const DWORD err = ::GetLastError();
        if (watch.fault)
            return failed(FileErrorKindText(*watch.fault));
        return err == ERROR_REQUEST_ABORTED ? CopyOutcome::Cancelled
                                            : failed(SystemFailure(static_cast<int>(err)).reason);
    }
    // The copy takes the source's attributes. A read-only copy could not be replaced by the
    // next write, and a hidden or system one would not be seen on the card: the copy is a
    // plain file, as a newly written one is.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const DWORD unwanted = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & unwanted) &&
        !::SetFileAttributesW(target.c_str(), attributes & ~unwanted))
        return failed(SystemFailure(static_cast<int>(::GetLastError())).reason);
    return CopyOutcome::Copied;
}

}  // namespace utaba::detail
