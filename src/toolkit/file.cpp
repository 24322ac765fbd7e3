#include "toolkit/file.h"

#include "toolkit/file_seam.h"

#include <cerrno>
#include <vector>

namespace utaba {

FileError::FileError(FileErrorKind k, std::string p)
    : std::runtime_error("file error " + std::to_string(static_cast<int>(k)) + ": " + p),
      kind(k),
      path(std::move(p)) {}

void CFile::BeginStep(FileStep step) const {
    if (!IsOpen())
        throw FileError(FileErrorKind::InvalidFile, path_);
    if (auto fault = detail::CheckFileStep(step, path_))
        throw FileError(*fault, path_);
}

bool CFile::BeginOpen(const std::string& path) {
    if (IsOpen()) {
        lastOpenError_ = FileErrorKind::Generic;
        return false;
    }
    if (auto fault = detail::CheckFileStep(FileStep::Open, path)) {
        lastOpenError_ = *fault;
        return false;
    }
    return true;
}

uint64_t CFile::CopyInPieces(CFile& source) {
    std::vector<char> buffer(1 << 20);
    uint64_t total = 0;
    for (;;) {
        const size_t n = source.Read(buffer.data(), buffer.size());
        if (n == 0)
            return total;
        Write(buffer.data(), n);
        total += n;
    }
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
        case EWOULDBLOCK:
            return FileErrorKind::SharingViolation;
        case ENOLCK:
            return FileErrorKind::LockViolation;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
        case EFBIG:
            return FileErrorKind::DiskFull;
        default:
            return FileErrorKind::Generic;
    }
}

}  // namespace utaba
