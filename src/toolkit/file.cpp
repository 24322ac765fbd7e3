/*
 * Holds the error handling and the guards that the steps of CFile share, along with its plain copy
 * loop. A system error code becomes a kind and a text in SystemFailure, which a FileResult reports
 * and a FileError can throw. BeginOpen and BeginStep check the object's state first and then ask
 * the fault seam, so a planted fault takes the same form as a real failure: a result for an open,
 * an exception for a later step.
 */
#include "toolkit/file.h"

#include <algorithm>

#include "toolkit/failure_reason.h"
#include "toolkit/file_seam.h"

#include <cerrno>
#include <vector>

namespace utaba {

FileResult FileFailed(FileErrorKind kind, std::string reason) {
    return FileResult{false, kind, std::move(reason)};
}

FileResult SystemFailure(int code) {
#ifdef _WIN32
    const FileErrorKind kind = FileErrorKindFromWin32(static_cast<unsigned long>(code));
#else
    const FileErrorKind kind = FileErrorKindFromErrno(code);
#endif
    return FileFailed(kind, SystemErrorText(code));
}

// The base class is built first and only copies `p` into its message, so moving `p` into `path`
// afterwards is sound.
FileError::FileError(FileErrorKind k, std::string p, std::string r)
    : std::runtime_error("file error " + std::to_string(static_cast<int>(k)) + ": " + p),
      kind(k),
      path(std::move(p)),
      reason(r.empty() ? std::string(FileErrorKindText(k)) : std::move(r)) {}

FileError::FileError(const FileResult& failure, std::string p)
    : FileError(failure.kind, std::move(p), failure.reason) {}

void CFile::BeginStep(FileStep step) const {
    if (!IsOpen())
        throw FileError(FileErrorKind::InvalidFile, path_);
    if (auto fault = detail::CheckFileStep(step, path_))
        throw FileError(*fault, path_);
}

FileResult CFile::BeginOpen(const std::string& path) {
    // Refused before the seam is asked; the file already open stays open and untouched.
    if (IsOpen())
        return FileFailed(FileErrorKind::Generic, "a file is open already");
    if (auto fault = detail::CheckFileStep(FileStep::Open, path))
        return FileFailed(*fault, FileErrorKindText(*fault));
    return {};
}

uint64_t CFile::CopyInPieces(CFile& source, uint64_t limit) {
    std::vector<char> buffer(1 << 20);
    uint64_t total = 0;
    while (total < limit) {
        // The minimum is taken in 64 bits so that a limit of UINT64_MAX is not cut where size_t is
        // narrower; the result never exceeds the buffer, so the cast loses nothing.
        const size_t n = source.Read(
            buffer.data(), static_cast<size_t>(std::min<uint64_t>(buffer.size(), limit - total)));
        if (n == 0)
            return total;
        Write(buffer.data(), n);
        total += n;
    }
    return total;
}

const char* FileErrorKindText(FileErrorKind kind) {
    switch (kind) {
        case FileErrorKind::FileNotFound:
            return "no such file";
        case FileErrorKind::BadPath:
            return "bad path";
        case FileErrorKind::TooManyOpenFiles:
            return "too many open files";
        case FileErrorKind::AccessDenied:
            return "access denied";
        case FileErrorKind::InvalidFile:
            return "invalid file";
        case FileErrorKind::RemoveCurrentDir:
            return "the current folder cannot be removed";
        case FileErrorKind::DirectoryFull:
            return "folder full";
        case FileErrorKind::BadSeek:
            return "bad seek";
        case FileErrorKind::HardIO:
            return "input/output error";
        case FileErrorKind::SharingViolation:
            return "in use by another program";
        case FileErrorKind::LockViolation:
            return "locked";
        case FileErrorKind::DiskFull:
            return "no space left on the device";
        case FileErrorKind::EndOfFile:
            return "past the end of the file";
        // Leaves the switch for the general text below, which also serves a value outside the
        // enumeration.
        case FileErrorKind::Generic:
            break;
    }
    return "file error";
}

FileErrorKind FileErrorKindFromErrno(int err) {
    switch (err) {
        case ENOENT:
            return FileErrorKind::FileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
        case EISDIR:
            return FileErrorKind::BadPath;
        case EMFILE:
        case ENFILE:
            return FileErrorKind::TooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
            return FileErrorKind::AccessDenied;
        case EBADF:
            return FileErrorKind::InvalidFile;
        case ESPIPE:
        case EINVAL:
            return FileErrorKind::BadSeek;
        case EIO:
            return FileErrorKind::HardIO;
        // A non-blocking lock request fails with this while another opener holds the lock, hence
        // "in use" rather than a general error.
        case EWOULDBLOCK:
            return FileErrorKind::SharingViolation;
        case ENOLCK:
            return FileErrorKind::LockViolation;
        case ENOSPC:
#ifdef EDQUOT
        // A used-up quota counts as a full disk, as does a file grown past the size limit (EFBIG),
        // though the device may still have room.
        case EDQUOT:
#endif
        case EFBIG:
            return FileErrorKind::DiskFull;
        default:
            return FileErrorKind::Generic;
    }
}

}  // namespace utaba
