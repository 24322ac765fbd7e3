// The copy step of CopyFileSafely on Windows: the system's own copy, CopyFileW, over the new
// file that the replacement made (closed for it; the replacement opens it again to flush it).
#include "toolkit/atomic_file.h"
#include "toolkit/file_copy.h"
#include "toolkit/file_seam.h"
#include "toolkit/win32/win32_api.h"

namespace utaba::detail {

FileResult CopyInto(const std::string& from, CReplacement& out) {
    const std::string& temp = out.NewPath();
    // The system's copy opens the source and the new file; the fault seam sees those two
    // opens, so a test can fail the copy here too.
    for (const std::string* path : {&from, &temp}) {
        if (auto fault = CheckFileStep(FileStep::Open, *path))
            return FileFailed(*fault, FileErrorKindText(*fault));
    }
    out.File().Close();
    const std::wstring source = win32::Widen(from);
    const std::wstring target = win32::Widen(temp);
    if (!::CopyFileW(source.c_str(), target.c_str(), FALSE))
        return SystemFailure(static_cast<int>(::GetLastError()));
    // The copy takes the source's attributes. A read-only copy could not be replaced by the
    // next write, and a hidden or system one would not be seen on the card: the copy is a
    // plain file, as a newly written one is.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const DWORD unwanted = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & unwanted) &&
        !::SetFileAttributesW(target.c_str(), attributes & ~unwanted))
        return SystemFailure(static_cast<int>(::GetLastError()));
    return {};
}

}  // namespace utaba::detail
