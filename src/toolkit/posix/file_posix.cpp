// The file class on POSIX: open(2) with an advisory flock(2) lock for exclusive access.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "toolkit/failure_reason.h"
#include "toolkit/file.h"
#include "toolkit/file_seam.h"
#include "toolkit/text.h"

namespace utaba {

CFile::~CFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

FileResult CFile::Open(const std::string& path, Mode mode) {
    if (FileResult refused = BeginOpen(path); !refused)
        return refused;
    // O_NONBLOCK: a FIFO opened for reading would otherwise wait for a writer (and one opened
    // for writing for a reader) before the check below could refuse it. It is cleared again
    // once the file is known to be a regular one.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    switch (mode) {
        case Mode::Read:
        case Mode::ReadPastCache:
            flags |= O_RDONLY;
            break;
        case Mode::WriteExisting:
            flags |= O_WRONLY;
            break;
        case Mode::Update:
            flags |= O_RDWR;
            break;
        // Not O_TRUNC: the file is cut only once the lock is held, so a file that another
        // opener holds is never cut.
        case Mode::Create:
            flags |= O_WRONLY | O_CREAT;
            break;
        // O_EXCL also refuses a symbolic link of that name, dangling or not.
        case Mode::CreateNew:
            flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
            break;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        const int err = errno;
        // An exclusive create that failed for any reason but the name being taken may still
        // have made the file (a system that reports an error after the work was done): no
        // one else had that name, so it goes again rather than stay behind.
        if (mode == Mode::CreateNew && err != EEXIST)
            ::unlink(path.c_str());
        return SystemFailure(err);
    }
    // Gives up the open for `reason`: a file that this open created goes again.
    auto refuse = [&](FileErrorKind kind, std::string reason) {
        ::close(fd);
        if (mode == Mode::CreateNew)
            ::unlink(path.c_str());
        return FileFailed(kind, std::move(reason));
    };
    auto refuseErrno = [&] {
        const int err = errno;
        return refuse(FileErrorKindFromErrno(err), SystemErrorText(err));
    };
    // Nothing but a regular file: a directory, device, FIFO or socket is refused.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refuseErrno();
    if (S_ISDIR(st.st_mode))
        return refuse(FileErrorKind::BadPath, SystemErrorText(EISDIR));
    if (!S_ISREG(st.st_mode))
        return refuse(FileErrorKind::AccessDenied, "not a regular file");
    // Of the flags that F_SETFL changes, the open set O_NONBLOCK alone: clearing them all
    // clears it, without asking for the others first.
    if (::fcntl(fd, F_SETFL, 0) != 0)
        return refuseErrno();
    // Only a lock that another opener holds means the file is in use; any other failure of
    // the lock is the system's error.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return refuseErrno();
        return refuse(FileErrorKind::SharingViolation, "in use by another program");
    }
    if (mode == Mode::Create && ::ftruncate(fd, 0) != 0)
        return refuseErrno();
    // A file system that cannot drop the pages (or has none apart from its storage) is read as
    // it is: the check then sees what the system holds, which is all it can see there.
    if (mode == Mode::ReadPastCache)
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    fd_ = fd;
    path_ = path;
    return {};
}

void CFile::Fail(int err) {
    throw FileError(SystemFailure(err), path_);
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

size_t CFile::ReadBack(uint64_t offset, void* buffer, size_t count) {
    BeginStep(FileStep::Read);
    if (offset > static_cast<uint64_t>(INT64_MAX) ||
        count > static_cast<uint64_t>(INT64_MAX) - offset)
        throw FileError(FileErrorKind::BadSeek, path_);
    // The flushed pages of the range are clean, so the system can let them go; the read then
    // comes from the device. Its answer is only advice: a system that keeps the pages gives
    // them back, which is no worse than a plain read.
    (void)::posix_fadvise(static_cast<int>(fd_), static_cast<off_t>(offset),
                          static_cast<off_t>(count), POSIX_FADV_DONTNEED);
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(static_cast<int>(fd_), out + done, count - done,
                            static_cast<off_t>(offset + done));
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

uint64_t CFile::CopyFrom(CFile& source, uint64_t limit) {
    uint64_t total = 0;
    // The kernel's copy first; a file system pair that cannot do it falls back to plain reads
    // and writes from the same positions.
    constexpr uint64_t kPiece = 64u << 20;
    while (total < limit) {
        source.BeginStep(FileStep::Read);
        BeginStep(FileStep::Write);
        const size_t want = static_cast<size_t>(std::min(kPiece, limit - total));
        ssize_t n = ::copy_file_range(static_cast<int>(source.fd_), nullptr, static_cast<int>(fd_),
                                      nullptr, want, 0);
        if (n == 0)
            return total;
        if (n > 0) {
            total += static_cast<uint64_t>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EBADF)
            break;
        // The error belongs to one of the two files; the source's read errors show as EIO too,
        // and are reported with the copy's path, which is what a caller replaces.
        Fail(errno);
    }
    if (total >= limit)
        return total;
    return total + CopyInPieces(source, limit - total);
}

void CFile::Truncate(uint64_t length) {
    BeginStep(FileStep::Truncate);
    if (length > static_cast<uint64_t>(INT64_MAX))
        throw FileError(FileErrorKind::BadSeek, path_);
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0)
        Fail(errno);
}

void CFile::Flush() {
    BeginStep(FileStep::Flush);
    // fdatasync also writes the file's length when it changed, which is all a reader needs.
    while (::fdatasync(fd_) != 0) {
        if (errno != EINTR)
            Fail(errno);
    }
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

FileResult RenameFile(const std::string& from, const std::string& to) {
    if (auto fault = detail::CheckFileStep(FileStep::Rename, to))
        return FileFailed(*fault, FileErrorKindText(*fault));
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return {};
    return SystemFailure(errno);
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

void FlushFolder(const std::string& folder, const std::string& pathForError) {
    if (auto fault = detail::CheckFileStep(FileStep::Flush, pathForError))
        throw FileError(*fault, pathForError);
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw FileError(SystemFailure(errno), pathForError);
    int rc;
    while ((rc = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    const int err = errno;
    ::close(fd);
    // EINVAL and ENOTSUP (EOPNOTSUPP): the file system keeps no folder data to flush.
    if (rc != 0 && err != EINVAL && err != ENOTSUP && err != EOPNOTSUPP)
        throw FileError(SystemFailure(err), pathForError);
}

PathKind KindOfPath(const std::string& path, std::string* whyOther) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return PathKind::Missing;
        if (whyOther)
            *whyOther = SystemErrorText(errno);
        return PathKind::Other;
    }
    if (S_ISLNK(st.st_mode))
        return PathKind::Link;
    if (S_ISREG(st.st_mode))
        return PathKind::Regular;
    if (whyOther)
        *whyOther = S_ISDIR(st.st_mode) ? SystemErrorText(EISDIR) : "not a regular file";
    return PathKind::Other;
}

std::optional<std::string> ResolveLink(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::vector<std::string> ListFolder(const std::string& folder, std::string* failure) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        if (failure)
            *failure = SystemErrorText(errno);
        return names;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0 && failure)
                *failure = SystemErrorText(errno);
            break;
        }
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

bool MakeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0777) != 0) {
        struct stat st {};
        return errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    try {
        FlushFolder(FolderOf(folder), folder);
    } catch (const FileError&) {
        ::rmdir(folder.c_str());
        throw;
    }
    return true;
}

}  // namespace utaba
