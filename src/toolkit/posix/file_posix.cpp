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
        case Mode::ReadShared:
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
    // clears it, without asking for the others first. A regular file reads the same with it
    // set on a local file system, so a file opened shared, which is only read, keeps it and
    // saves the call; a file system that passes it on and answers EAGAIN has it cleared then
    // (Read, CopyFrom).
    if (mode != Mode::ReadShared && ::fcntl(fd, F_SETFL, 0) != 0)
        return refuseErrno();
    // Only a lock that another opener holds means the file is in use; any other failure of
    // the lock is the system's error.
    if (mode != Mode::ReadShared && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
    nonBlocking_ = mode == Mode::ReadShared;
    position_ = 0;
    kernelPosition_ = 0;
    knownLength_ = mode == Mode::Read || mode == Mode::ReadShared
                       ? static_cast<uint64_t>(st.st_size)
                       : UINT64_MAX;
    return {};
}

void CFile::Fail(int err) {
    throw FileError(SystemFailure(err), path_);
}

void CFile::MakeBlocking() {
    if (!nonBlocking_)
        return;
    if (::fcntl(static_cast<int>(fd_), F_SETFL, 0) != 0)
        Fail(errno);
    nonBlocking_ = false;
}

size_t CFile::Read(void* buffer, size_t count) {
    BeginStep(FileStep::Read);
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // At the file's own position: read where the system's position is the same, pread after a
    // Seek, so that a Seek costs no call of its own.
    const bool sequential = position_ == kernelPosition_;
    while (done < count) {
        ssize_t n = sequential ? ::read(fd_, out + done, count - done)
                               : ::pread(fd_, out + done, count - done,
                                         static_cast<off_t>(position_ + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN && nonBlocking_) {
                MakeBlocking();
                continue;
            }
            Fail(errno);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    position_ += done;
    if (sequential)
        kernelPosition_ = position_;
    detail::NoteFileRead(path_, done);
    return done;
}

size_t CFile::ReadBack(uint64_t offset, void* buffer, size_t count) {
    if (offset > static_cast<uint64_t>(INT64_MAX) ||
        count > static_cast<uint64_t>(INT64_MAX) - offset) {
        BeginStep(FileStep::Read);
        throw FileError(FileErrorKind::BadSeek, path_);
    }
    // The flushed pages of the range are clean, so the system can let them go; the read then
    // comes from the device. Its answer is only advice: a system that keeps the pages gives
    // them back, which is no worse than a plain read.
    (void)::posix_fadvise(static_cast<int>(fd_), static_cast<off_t>(offset),
                          static_cast<off_t>(count), POSIX_FADV_DONTNEED);
    // A read at `offset` that leaves the file's own position where it was.
    const uint64_t position = position_;
    position_ = offset;
    try {
        const size_t done = Read(buffer, count);
        position_ = position;
        return done;
    } catch (const FileError&) {
        position_ = position;
        throw;
    }
}

void CFile::Write(const void* buffer, size_t count) {
    BeginStep(FileStep::Write);
    knownLength_ = UINT64_MAX;
    size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    // As Read: write where the system's position is the same, pwrite after a Seek.
    const bool sequential = position_ == kernelPosition_;
    while (done < count) {
        ssize_t n = sequential
                        ? ::write(fd_, in + done, count - done)
                        : ::pwrite(fd_, in + done, count - done, static_cast<off_t>(position_));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (n == 0)
            throw FileError(FileErrorKind::DiskFull, path_);
        done += static_cast<size_t>(n);
        position_ += static_cast<size_t>(n);
        if (sequential)
            kernelPosition_ = position_;
    }
}

uint64_t CFile::Seek(uint64_t offset) {
    BeginStep(FileStep::Seek);
    if (offset > static_cast<uint64_t>(INT64_MAX))
        throw FileError(FileErrorKind::BadSeek, path_);
    // Reads and writes go to the position that this holds (pread, pwrite); a regular file takes
    // any position up to the largest offset.
    position_ = offset;
    return offset;
}

uint64_t CFile::SeekToEnd() {
    BeginStep(FileStep::Seek);
    if (knownLength_ != UINT64_MAX) {
        // Reads and writes then go by pread and pwrite at the position that this holds.
        position_ = knownLength_;
        return position_;
    }
    off_t r = ::lseek(fd_, 0, SEEK_END);
    if (r < 0)
        Fail(errno);
    position_ = static_cast<uint64_t>(r);
    kernelPosition_ = position_;
    return position_;
}

uint64_t CFile::CopyFrom(CFile& source, uint64_t limit) {
    knownLength_ = UINT64_MAX;
    source.MakeBlocking();
    // A source with holes (fewer blocks on the device than its length needs) is copied a
    // stretch of data at a time, its holes left holes in the new file, so that the copy takes
    // no more of the device than the source. Only into a file that ends where it is written:
    // a hole skipped there reads as zeros, as the source's does.
    struct stat in {
    }, out{};
    if (::fstat(static_cast<int>(source.fd_), &in) == 0 &&
        static_cast<uint64_t>(in.st_blocks) * 512 < static_cast<uint64_t>(in.st_size) &&
        ::fstat(static_cast<int>(fd_), &out) == 0) {
        const auto length = static_cast<uint64_t>(in.st_size);
        if (static_cast<uint64_t>(out.st_size) <= position_ && source.position_ <= length)
            return CopyDataOf(source, source.position_, position_,
                              source.position_ + std::min(limit, length - source.position_));
    }
    uint64_t total = 0;
    // The kernel's copy first; a file system pair that cannot do it falls back to plain reads
    // and writes from the same positions.
    constexpr uint64_t kPiece = 64u << 20;
    while (total < limit) {
        source.BeginStep(FileStep::Read);
        BeginStep(FileStep::Write);
        const size_t want = static_cast<size_t>(std::min(kPiece, limit - total));
        auto from = static_cast<off_t>(source.position_), to = static_cast<off_t>(position_);
        ssize_t n = ::copy_file_range(static_cast<int>(source.fd_), &from, static_cast<int>(fd_),
                                      &to, want, 0);
        if (n == 0)
            return total;
        if (n > 0) {
            total += static_cast<uint64_t>(n);
            source.position_ += static_cast<uint64_t>(n);
            position_ += static_cast<uint64_t>(n);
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

uint64_t CFile::CopyDataOf(CFile& source, uint64_t from, uint64_t to, uint64_t end) {
    const int in = static_cast<int>(source.fd_), out = static_cast<int>(fd_);
    uint64_t at = from;
    uint64_t written = to;  // where the copy's data ends
    while (at < end) {
        source.BeginStep(FileStep::Seek);
        const off_t data = ::lseek(in, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;  // nothing but a hole to the end
            source.Fail(errno);
        }
        if (static_cast<uint64_t>(data) >= end)
            break;  // the rest up to `end` is a hole
        source.BeginStep(FileStep::Seek);
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0)
            source.Fail(errno);
        hole = std::min(hole, static_cast<off_t>(end));
        // The stretch [data, hole) to the same place of the copy, by the kernel's copy or,
        // where it cannot, by reads and writes at those places.
        off_t inAt = data, outAt = static_cast<off_t>(to + (static_cast<uint64_t>(data) - from));
        bool kernel = true;
        while (inAt < hole) {
            source.BeginStep(FileStep::Read);
            BeginStep(FileStep::Write);
            const auto want = static_cast<size_t>(std::min<off_t>(hole - inAt, off_t{64} << 20));
            ssize_t n = -1;
            if (kernel) {
                n = ::copy_file_range(in, &inAt, out, &outAt, want, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                              errno == EOPNOTSUPP || errno == EBADF)) {
                    kernel = false;
                    continue;
                }
                if (n < 0)
                    Fail(errno);
                if (n == 0)
                    break;  // the source ended early: the length below still holds
                continue;
            }
            std::vector<char> buffer(std::min<size_t>(want, size_t{1} << 20));
            n = ::pread(in, buffer.data(), buffer.size(), inAt);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                source.Fail(errno);
            if (n == 0)
                break;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::pwrite(out, buffer.data() + done, static_cast<size_t>(n - done),
                                           outAt + done);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0)
                    Fail(errno);
                if (w == 0)
                    throw FileError(FileErrorKind::DiskFull, path_);
                done += w;
            }
            inAt += n;
            outAt += n;
        }
        at = static_cast<uint64_t>(hole);
        written = to + (static_cast<uint64_t>(inAt) - from);
    }
    // The copy's length, a hole at its end included, and both files at the end of what moved.
    const uint64_t length = to + (end - from);
    if (written < length)
        Truncate(length);
    source.position_ = end;
    // SEEK_DATA and SEEK_HOLE moved the source's system position: its reads go by pread now.
    source.kernelPosition_ = UINT64_MAX;
    position_ = length;
    return end - from;
}

void CFile::Truncate(uint64_t length) {
    BeginStep(FileStep::Truncate);
    knownLength_ = UINT64_MAX;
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

void CFile::StartFlush() {
    if (fd_ >= 0)
        (void)::sync_file_range(static_cast<int>(fd_), 0, 0, SYNC_FILE_RANGE_WRITE);
}

void CFile::Close() {
    if (fd_ < 0)
        return;
    int fd = fd_;
    fd_ = -1;
    nonBlocking_ = false;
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
