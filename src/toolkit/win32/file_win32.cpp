// The file class on Windows: CreateFileW with share mode 0, so no other opener can open the
// file while it is open.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/failure_reason.h"
#include "toolkit/file.h"
#include "toolkit/file_seam.h"
#include "toolkit/text.h"
#include "toolkit/win32/win32_api.h"

namespace utaba {
namespace {

HANDLE AsHandle(std::intptr_t fd) {
    return reinterpret_cast<HANDLE>(fd);
}

}  // namespace

// Folds many system codes into the few kinds that callers see; a code not listed becomes Generic.
// That includes ERROR_FILE_EXISTS, which CREATE_NEW gives for a taken name.
FileErrorKind FileErrorKindFromWin32(unsigned long err) {
    switch (err) {
        case ERROR_FILE_NOT_FOUND:
            return FileErrorKind::FileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return FileErrorKind::BadPath;
        case ERROR_TOO_MANY_OPEN_FILES:
            return FileErrorKind::TooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
            return FileErrorKind::AccessDenied;
        case ERROR_INVALID_HANDLE:
            return FileErrorKind::InvalidFile;
        case ERROR_CURRENT_DIRECTORY:
            return FileErrorKind::RemoveCurrentDir;
        case ERROR_CANNOT_MAKE:
            return FileErrorKind::DirectoryFull;
        case ERROR_SEEK:
        case ERROR_NEGATIVE_SEEK:
            return FileErrorKind::BadSeek;
        case ERROR_CRC:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_NOT_READY:
        case ERROR_SECTOR_NOT_FOUND:
            return FileErrorKind::HardIO;
        case ERROR_SHARING_VIOLATION:
            return FileErrorKind::SharingViolation;
        case ERROR_LOCK_VIOLATION:
            return FileErrorKind::LockViolation;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return FileErrorKind::DiskFull;
        case ERROR_HANDLE_EOF:
            return FileErrorKind::EndOfFile;
        default:
            return FileErrorKind::Generic;
    }
}

// Closes a handle that is still open but drops a failed close, since a destructor must not throw.
// Call Close to learn of a failure.
CFile::~CFile() {
    if (fd_ >= 0)
        ::CloseHandle(AsHandle(fd_));
}

FileResult CFile::Open(const std::string& path, Mode mode) {
    if (FileResult refused = BeginOpen(path); !refused)
        return refused;
    const bool pastCache = mode == Mode::ReadPastCache;
    const bool reading = mode == Mode::Read || mode == Mode::ReadShared || pastCache;
    DWORD access = reading                ? GENERIC_READ
                   : mode == Mode::Update ? GENERIC_READ | GENERIC_WRITE
                                          : GENERIC_WRITE;
    // CREATE_ALWAYS cuts the file only after the exclusive open succeeded, so a file that
    // another opener holds is never cut. CREATE_NEW fails for any existing name.
    DWORD disposition = mode == Mode::Create      ? CREATE_ALWAYS
                        : mode == Mode::CreateNew ? CREATE_NEW
                                                  : OPEN_EXISTING;
    // A name that leads to a directory opens nothing here; a pipe or device is refused below.
    // Without buffering, a read goes to the storage device, not to the system's cache.
    const DWORD flags = pastCache ? FILE_FLAG_NO_BUFFERING : FILE_ATTRIBUTE_NORMAL;
    const DWORD share = mode == Mode::ReadShared ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    HANDLE h = ::CreateFileW(win32::Widen(path).c_str(), access, share, nullptr, disposition, flags,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return SystemFailure(static_cast<int>(::GetLastError()));
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return FileFailed(FileErrorKind::AccessDenied, "not a regular file");
    }
    fd_ = reinterpret_cast<std::intptr_t>(h);
    path_ = path;
    unbuffered_ = pastCache;
    return {};
}

void CFile::Fail(int err) {
    throw FileError(SystemFailure(err), path_);
}

size_t CFile::Read(void* buffer, size_t count) {
    BeginStep(FileStep::Read);
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    if (unbuffered_) {
        // An unbuffered read takes a buffer and a length aligned to the sector: the pieces go
        // through one aligned buffer of whole pages (a sector is never larger than a page).
        constexpr size_t kPiece = kReadPastCachePiece;
        static thread_local char* aligned = static_cast<char*>(
            ::VirtualAlloc(nullptr, kPiece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!aligned)
            Fail(ERROR_NOT_ENOUGH_MEMORY);
        while (done < count) {
            DWORD n = 0;
            if (!::ReadFile(AsHandle(fd_), aligned, kPiece, &n, nullptr)) {
                DWORD err = ::GetLastError();
                if (err == ERROR_HANDLE_EOF)
                    break;
                Fail(static_cast<int>(err));
            }
            const size_t take = std::min<size_t>(n, count - done);
            std::copy(aligned, aligned + take, out + done);
            done += take;
            if (n < kPiece)
                break;
        }
        detail::NoteFileRead(path_, done);
        return done;
    }
    while (done < count) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(AsHandle(fd_), out + done, chunk, &n, nullptr)) {
            DWORD err = ::GetLastError();
            if (err == ERROR_HANDLE_EOF)
                break;
            Fail(static_cast<int>(err));
        }
        if (n == 0)
            break;
        done += n;
    }
    detail::NoteFileRead(path_, done);
    return done;
}

// The file is open without sharing, so no second handle without the system's cache
// (FILE_FLAG_NO_BUFFERING) can be opened on it while it is: the range is read again through
// this handle, after the flush.
size_t CFile::ReadBack(uint64_t offset, void* buffer, size_t count) {
    Seek(offset);
    return Read(buffer, count);
}

// Returns only when all count bytes were accepted. When a later chunk fails, the earlier ones stay
// in the file; undoing them is up to the caller.
void CFile::Write(const void* buffer, size_t count) {
    BeginStep(FileStep::Write);
    size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(AsHandle(fd_), in + done, chunk, &n, nullptr))
            Fail(static_cast<int>(::GetLastError()));
        // Success with 0 bytes written could make this loop run for ever, so it counts as a full
        // disk.
        if (n == 0)
            throw FileError(FileErrorKind::DiskFull, path_);
        done += n;
    }
}

uint64_t CFile::Seek(uint64_t offset) {
    BeginStep(FileStep::Seek);
    // LONGLONG is signed: an offset of 2^63 or more would turn negative in the cast, so it is
    // refused before the system sees it.
    if (offset > static_cast<uint64_t>(INT64_MAX))
        throw FileError(FileErrorKind::BadSeek, path_);
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    LARGE_INTEGER now{};
    if (!::SetFilePointerEx(AsHandle(fd_), to, &now, FILE_BEGIN))
        Fail(static_cast<int>(::GetLastError()));
    return static_cast<uint64_t>(now.QuadPart);
}

uint64_t CFile::SeekToEnd() {
    BeginStep(FileStep::Seek);
    LARGE_INTEGER zero{};
    LARGE_INTEGER now{};
    if (!::SetFilePointerEx(AsHandle(fd_), zero, &now, FILE_END))
        Fail(static_cast<int>(::GetLastError()));
    return static_cast<uint64_t>(now.QuadPart);
}

uint64_t CFile::CopyFrom(CFile& source, uint64_t limit) {
    return CopyInPieces(source, limit);
}

// SetEndOfFile cuts or extends the file at the current position, so the pointer must move first.
// It stays at length afterwards; seek before writing anywhere else.
void CFile::Truncate(uint64_t length) {
    BeginStep(FileStep::Truncate);
    if (length > static_cast<uint64_t>(INT64_MAX))
        throw FileError(FileErrorKind::BadSeek, path_);
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFilePointerEx(AsHandle(fd_), to, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(AsHandle(fd_)))
        Fail(static_cast<int>(::GetLastError()));
}

void CFile::Flush() {
    BeginStep(FileStep::Flush);
    if (!::FlushFileBuffers(AsHandle(fd_)))
        Fail(static_cast<int>(::GetLastError()));
}

// Windows has no flush that starts without waiting: Flush does it all.
void CFile::StartFlush() {}

void CFile::Close() {
    if (fd_ < 0)
        return;
    HANDLE h = AsHandle(fd_);
    fd_ = -1;
    unbuffered_ = false;
    if (auto fault = detail::CheckFileStep(FileStep::Close, path_)) {
        ::CloseHandle(h);
        throw FileError(*fault, path_);
    }
    if (!::CloseHandle(h))
        Fail(static_cast<int>(::GetLastError()));
}

FileResult RenameFile(const std::string& from, const std::string& to) {
    if (auto fault = detail::CheckFileStep(FileStep::Rename, to))
        return FileFailed(*fault, FileErrorKindText(*fault));
    // MOVEFILE_WRITE_THROUGH: the call returns once the move is on the disk.
    if (::MoveFileExW(win32::Widen(from).c_str(), win32::Widen(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return SystemFailure(static_cast<int>(::GetLastError()));
}

bool RemoveFile(const std::string& path) {
    return ::DeleteFileW(win32::Widen(path).c_str()) != 0;
}

void FlushFolder(const std::string& folder, const std::string& pathForError) {
    if (auto fault = detail::CheckFileStep(FileStep::Flush, pathForError))
        throw FileError(*fault, pathForError);
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and FlushFileBuffers needs a handle
    // with write access. Renames are made with MOVEFILE_WRITE_THROUGH as well; this flush is
    // what makes a new folder's entry durable.
    HANDLE h = ::CreateFileW(win32::Widen(folder.empty() ? "." : folder).c_str(),
                             GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw FileError(SystemFailure(static_cast<int>(::GetLastError())), pathForError);
    // The flag opens a file too: a name that is no folder is refused as on POSIX.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(h);
        throw FileError(FileErrorKind::BadPath, pathForError);
    }
    const bool flushed = ::FlushFileBuffers(h) != 0;
    const DWORD err = flushed ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(h);
    // A file system that has no flush of a folder answers that the request is not one it
    // knows: ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED or ERROR_INVALID_PARAMETER.
    if (!flushed && err != ERROR_INVALID_FUNCTION && err != ERROR_NOT_SUPPORTED &&
        err != ERROR_INVALID_PARAMETER)
        throw FileError(SystemFailure(static_cast<int>(err)), pathForError);
}

PathKind KindOfPath(const std::string& path, std::string* whyOther) {
    const DWORD attributes = ::GetFileAttributesW(win32::Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
            return PathKind::Missing;
        if (whyOther)
            *whyOther = SystemErrorText(static_cast<int>(err));
        return PathKind::Other;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return PathKind::Link;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        if (whyOther)
            *whyOther = "not a regular file";
        return PathKind::Other;
    }
    return PathKind::Regular;
}

// CreateFileW follows the link, and the handle tells where it ends. Access 0 with full sharing
// lets a file in use be asked. A broken link gives nothing, and so does a folder, which needs
// FILE_FLAG_BACKUP_SEMANTICS to open.
std::optional<std::string> ResolveLink(const std::string& path) {
    HANDLE h = ::CreateFileW(win32::Widen(path).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::wstring buffer(32768, L'\0');
    const DWORD n = ::GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(h);
    // On success n leaves out the closing null; when the buffer is too small, n is the size
    // needed, so n >= size means there is no usable path.
    if (n == 0 || n >= buffer.size())
        return std::nullopt;
    buffer.resize(n);
    // The final path comes as "\\?\C:\..."; the program's paths have no such prefix.
    if (buffer.rfind(L"\\\\?\\", 0) == 0)
        buffer.erase(0, 4);
    return win32::Narrow(buffer);
}

std::vector<std::string> ListFolder(const std::string& folder, std::string* failure) {
    std::vector<std::string> names;
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\')
        pattern += '\\';
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW(win32::Widen(pattern + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        if (failure)
            *failure = SystemErrorText(static_cast<int>(::GetLastError()));
        return names;
    }
    do {
        std::string name = win32::Narrow(data.cFileName);
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    } while (::FindNextFileW(find, &data));
    if (const DWORD err = ::GetLastError(); err != ERROR_NO_MORE_FILES && failure)
        *failure = SystemErrorText(static_cast<int>(err));
    ::FindClose(find);
    return names;
}

// True also when the folder was there already; then nothing is flushed. A file of that name gives
// false, and a failed flush throws FileError.
bool MakeFolder(const std::string& folder) {
    const std::wstring wide = win32::Widen(folder);
    if (!::CreateDirectoryW(wide.c_str(), nullptr)) {
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    // The new entry lives in the parent, so that is what gets flushed. On failure the new folder
    // is removed before the error goes on, so a retry creates and flushes it again instead of
    // finding it present.
    try {
        FlushFolder(FolderOf(folder), folder);
    } catch (const FileError&) {
        ::RemoveDirectoryW(wide.c_str());
        throw;
    }
    return true;
}

}  // namespace utaba
