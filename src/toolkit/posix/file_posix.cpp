// The file class on POSIX: open(2) with an advisory flock(2) lock for exclusive access.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "toolkit/file.h"
#include "toolkit/file_seam.h"

namespace utaba {

CFile::~CFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool CFile::Open(const std::string& path, Mode mode) {
    if (!BeginOpen(path))
        return false;
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read:
            flags |= O_RDONLY;
            break;
        case Mode::WriteExisting:
            flags |= O_WRONLY;
            break;
        // Not O_TRUNC: the file is cut only once the lock is held, so a file that another
        // opener holds is never cut.
        case Mode::Create:
            flags |= O_WRONLY | O_CREAT;
            break;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        lastOpenError_ = FileErrorKindFromErrno(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        lastOpenError_ = FileErrorKind::AccessDenied;
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        lastOpenError_ = FileErrorKind::SharingViolation;
        ::close(fd);
        return false;
    }
    if (mode == Mode::Create && ::ftruncate(fd, 0) != 0) {
        lastOpenError_ = FileErrorKindFromErrno(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void CFile::Fail(int err) {
    throw FileError(FileErrorKindFromErrno(err), path_);
}

size_t CFile::Read(void* buffer, size_t count) {
    BeginStep(FileStep::Read);
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd_, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    detail::NoteFileRead(path_, done);
    return done;
}

void CFile::Write(const void* buffer, size_t count) {
    BeginStep(FileStep::Write);
    size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd_, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (n == 0)
            throw FileError(FileErrorKind::DiskFull, path_);
        done += static_cast<size_t>(n);
    }
}

uint64_t CFile::Seek(uint64_t offset) {
    BeginStep(FileStep::Seek);
    if (offset > static_cast<uint64_t>(INT64_MAX))
        throw FileError(FileErrorKind::BadSeek, path_);
    off_t r = ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
    if (r < 0)
        Fail(errno);
    return static_cast<uint64_t>(r);
}

uint64_t CFile::SeekToEnd() {
    BeginStep(FileStep::Seek);
    off_t r = ::lseek(fd_, 0, SEEK_END);
    if (r < 0)
        Fail(errno);
    return static_cast<uint64_t>(r);
}

void CFile::Close() {
    if (fd_ < 0)
        return;
    int fd = fd_;
    fd_ = -1;
    if (auto fault = detail::CheckFileStep(FileStep::Close, path_)) {
        ::close(fd);
        throw FileError(*fault, path_);
    }
    if (::close(fd) != 0 && errno != EINTR)
        Fail(errno);
}

bool RenameFile(const std::string& from, const std::string& to) {
    if (detail::CheckFileStep(FileStep::Rename, to))
        return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

}  // namespace utaba
