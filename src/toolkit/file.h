// The file class: binary, exclusive files in three open modes. A failed open is an ordinary
// result that carries its reason; a failure of a step after the file was opened throws
// FileError, which a front end turns into the file-error message with the file's path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace utaba {

enum class FileStep : int;  // the steps of a file, toolkit/file_seam.h

// The kinds of file error, numbered as the toolkit's file-error texts (61856 + kind).
enum class FileErrorKind : int {
    Generic = 1,  // any error without a kind of its own
    FileNotFound = 2,
    BadPath = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidFile = 6,  // invalid file handle
    RemoveCurrentDir = 7,
    DirectoryFull = 8,
    BadSeek = 9,
    HardIO = 10,
    SharingViolation = 11,
    LockViolation = 12,
    DiskFull = 13,   // also any write that stores fewer bytes than asked
    EndOfFile = 14,  // access beyond the end of the file
};

// A short English text for `kind`, for a failure that the system gave no words for (a fault
// planted by a test's seam).
const char* FileErrorKindText(FileErrorKind kind);

// The kind of file error for an errno value.
FileErrorKind FileErrorKindFromErrno(int err);

#ifdef _WIN32
// The kind of file error for a Windows error code (GetLastError).
FileErrorKind FileErrorKindFromWin32(unsigned long err);
#endif

// The outcome of a file step that reports its failure rather than throwing it (an open, a
// rename, a replacement that could not begin): done, or the kind of error and its reason.
struct FileResult {
    bool done = true;
    FileErrorKind kind = FileErrorKind::Generic;
    // Why it failed, in the system's own words ("Read-only file system") or ours ("not a
    // regular file"); what a command-line front end adds to a failure line after the path.
    std::string reason;

    explicit operator bool() const { return done; }
};

// A failed step's result.
FileResult FileFailed(FileErrorKind kind, std::string reason);

class FileError : public std::runtime_error {
  public:
    // `reason` empty: the kind's own text (FileErrorKindText).
    FileError(FileErrorKind kind, std::string path, std::string reason = {});
    // The error of a step that failed with `failure`, for `path`.
    FileError(const FileResult& failure, std::string path);
    FileErrorKind kind;
    std::string path;    // the full path of the file
    std::string reason;  // as FileResult::reason
};

class CFile {
  public:
    enum class Mode {
        Read,           // an existing file, for reading
        WriteExisting,  // an existing file, for writing, neither created nor cut
        Create,         // created, or an existing file cut to length 0, for writing
        Update,         // an existing file, for reading and writing, neither created nor cut
        CreateNew,      // a new file, for writing; fails when the name exists, even as a link
        // An existing file, for reading what the storage device holds rather than what the
        // system's cache remembers of it: on POSIX the file's cached pages are dropped at open
        // (a flushed file's pages are clean, so they go; a file system that keeps no cache
        // apart from its storage, such as tmpfs, reads as before); on Windows the file is read
        // without buffering, in whole sectors, so every Read but the last one must ask for a
        // multiple of kReadPastCachePiece bytes.
        ReadPastCache,
        // An existing file, for reading, that others may open while it is open, as a text file
        // opened by the C library is: for the word list, read whole once, which an editor or
        // another reader should never find in use. On POSIX no lock is taken; on Windows
        // others may read and write it meanwhile.
        ReadShared,
    };
    static constexpr size_t kReadPastCachePiece = 1u << 20;

    CFile() = default;
    ~CFile();  // closes a file that is still open, without throwing
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens `path` exclusively (but for ReadShared): while it is open no other opener (this
    // process or another) may open it. Throws nothing: a file that cannot be opened is a failed
    // result, which tells why. Only a regular file is opened: a FIFO, a device, a directory or a
    // socket is refused at once, without waiting for a peer.
    FileResult Open(const std::string& path, Mode mode);

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // Reads up to `count` bytes; the number read is smaller only at the end of the file.
    size_t Read(void* buffer, size_t count);
    // Reads up to `count` bytes at `offset` as the storage device holds them, after a Flush:
    // on POSIX the range is dropped from the system's cache first (posix_fadvise DONTNEED); a
    // system that does not drop it answers from its cache. On Windows, a plain read of the
    // range. The position afterwards is anywhere.
    size_t ReadBack(uint64_t offset, void* buffer, size_t count);
    // Writes all `count` bytes, or throws (a short write is DiskFull).
    void Write(const void* buffer, size_t count);
    // Moves to `offset` from the start; returns the new position.
    uint64_t Seek(uint64_t offset);
    // Moves to the end; returns the file's length.
    uint64_t SeekToEnd();
    // Writes everything from `source`'s position to its end, or `limit` bytes when it holds
    // more, at this file's position; returns the number of bytes. A failure of either file
    // throws FileError with that file's path.
    uint64_t CopyFrom(CFile& source, uint64_t limit = UINT64_MAX);
    // Cuts or extends the file to `length` bytes.
    void Truncate(uint64_t length);
    // Returns once every byte written so far is on the storage device, with the file's length.
    void Flush();
    // Starts writing what was written so far to the storage device and returns at once: a Flush
    // of this file made after that of another file of the same file system then finds its
    // bytes placed and written, and on a journalling file system one commit serves both. Only
    // advice: nothing is reported, and a system that cannot do it leaves it all to Flush.
    void StartFlush();
    // Closes the file; throws when the system reports an error on closing.
    void Close();

  private:
    // The copy of CopyFrom through this process: reads and writes of 1 MB pieces, at most
    // `limit` bytes.
    uint64_t CopyInPieces(CFile& source, uint64_t limit);
    // The copy of CopyFrom for a source with holes: its bytes from `from` to `end`, a stretch
    // of data at a time, to `to` of this file, which ends there; the holes stay holes.
    uint64_t CopyDataOf(CFile& source, uint64_t from, uint64_t to, uint64_t end);
    void Fail(int err);  // throws FileError for the system's error number `err`
    // POSIX: clears the O_NONBLOCK that the open set, where it is still set.
    void MakeBlocking();
    // Before a step on the open file: throws when the file is not open, or when a test's fault
    // seam fails this step.
    void BeginStep(FileStep step) const;
    // Before an open: a failure when this object holds an open file already or a test's fault
    // seam fails the open.
    FileResult BeginOpen(const std::string& path);
    // The open file: a descriptor on POSIX, a HANDLE on Windows; -1 when closed.
    std::intptr_t fd_ = -1;
    // POSIX: the position of the next read or write, and the system's position of the file
    // (read and write move it, pread and pwrite do not).
    uint64_t position_ = 0;
    uint64_t kernelPosition_ = 0;
    // POSIX: for a file opened to be read, its length as the open found it (UINT64_MAX for
    // any other mode, or once the handle wrote, copied into or cut the file): the exclusive
    // lock keeps every other opener from changing it, so SeekToEnd needs no call of its own.
    // A file opened shared is read up to that length too, as it was when opened.
    uint64_t knownLength_ = UINT64_MAX;
    // POSIX: the descriptor still has the O_NONBLOCK of its open (a file opened shared keeps
    // it until a read or copy would need it cleared).
    bool nonBlocking_ = false;
    std::string path_;
    bool unbuffered_ = false;  // opened as ReadPastCache on Windows
};

// The failure of a step that the system refused with error `code` (errno on POSIX,
// GetLastError() on Windows): its kind and the system's text for it.
FileResult SystemFailure(int code);

// Renames `from` to `to`, replacing `to`; a failure when the system refuses.
FileResult RenameFile(const std::string& from, const std::string& to);

// Removes `path` (a link itself, never what it points to); returns false when it could not be
// removed.
bool RemoveFile(const std::string& path);

// Makes sure that the entries of `folder` (a file created, renamed or removed in it) are on the
// storage device. Throws FileError with `pathForError` when the folder cannot be opened for
// the flush or the flush fails; only a file system that keeps no folder data to flush (it
// answers that it does not do this: EINVAL or ENOTSUP on POSIX, ERROR_INVALID_FUNCTION,
// ERROR_NOT_SUPPORTED or ERROR_INVALID_PARAMETER on Windows) lets the caller go on without it.
void FlushFolder(const std::string& folder, const std::string& pathForError);

// What stands at a path, not following a final symbolic link. For Other, `whyOther` (when
// given) gets the reason: the system's, when the path cannot be looked at, or that it is a
// folder or not a regular file, so that a refusal of the path can say why.
enum class PathKind { Missing, Regular, Link, Other };
PathKind KindOfPath(const std::string& path, std::string* whyOther = nullptr);

// The target of the symbolic link `path` with every link resolved, as a full path; nothing when
// it dangles, loops or cannot be resolved.
std::optional<std::string> ResolveLink(const std::string& path);

// The names of the entries of `folder` (not "." and ".."); empty when it cannot be read. When
// the folder could not be read to its end, `failure` (when given) gets the system's reason.
std::vector<std::string> ListFolder(const std::string& folder, std::string* failure = nullptr);

// Makes `folder` unless it exists; returns false when it is not there afterwards. A folder that
// this makes is flushed in its parent folder, so that its entry is on the storage device
// before anything goes into it; when that flush fails, the new folder is removed again and the
// FileError (with the folder's path) goes on.
bool MakeFolder(const std::string& folder);

}  // namespace utaba
