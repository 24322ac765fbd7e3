// The file class on Windows: CreateFileW with share mode 0, so no other opener can open the
// file while it is open.
#include <algorithm>
#include <cstdint>
#include <string>

#include "toolkit/file.h"
#include "toolkit/file_seam.h"
#include "toolkit/win32/win32_api.h"

namespace utaba {
namespace {

HANDLE AsHandle(std::intptr_t fd) {
    return reinterpret_cast<HANDLE>(fd);
}

}  // namespace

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

CFile::~CFile() {
    if (fd_ >= 0)
        ::CloseHandle(AsHandle(fd_));
}

bool CFile::Open(const std::string& path, Mode mode) {
    if (!BeginOpen(path))
        return false;
    DWORD access = mode == Mode::Read ? GENERIC_READ : GENERIC_WRITE;
    // CREATE_ALWAYS cuts the file only after the exclusive open succeeded, so a file that
    // another opener holds is never cut.
    DWORD disposition = mode == Mode::Create ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE h = ::CreateFileW(win32::Widen(path).c_str(), access, 0, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        lastOpenError_ = FileErrorKindFromWin32(::GetLastError());
        return false;
    }
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        lastOpenError_ = FileErrorKind::AccessDenied;
        ::CloseHandle(h);
        return false;
    }
    fd_ = reinterpret_cast<std::intptr_t>(h);
    path_ = path;
    return true;
}

void CFile::Fail(int err) {
    throw FileError(FileErrorKindFromWin32(static_cast<unsigned long>(err)), path_);
}

size_t CFile::Read(void* buffer, size_t count) {
    BeginStep(FileStep::Read);
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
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

void CFile::Write(const void* buffer, size_t count) {
    BeginStep(FileStep::Write);
    size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(AsHandle(fd_), in + done, chunk, &n, nullptr))
            Fail(static_cast<int>(::GetLastError()));
        if (n == 0)
            throw FileError(FileErrorKind::DiskFull, path_);
        done += n;
    }
}

uint64_t CFile::Seek(uint64_t offset) {
    BeginStep(FileStep::Seek);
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

void CFile::Close() {
    if (fd_ < 0)
        return;
    HANDLE h = AsHandle(fd_);
    fd_ = -1;
    if (auto fault = detail::CheckFileStep(FileStep::Close, path_)) {
        ::CloseHandle(h);
        throw FileError(*fault, path_);
    }
    if (!::CloseHandle(h))
        Fail(static_cast<int>(::GetLastError()));
}

bool RenameFile(const std::string& from, const std::string& to) {
    if (detail::CheckFileStep(FileStep::Rename, to))
        return false;
    return ::MoveFileExW(win32::Widen(from).c_str(), win32::Widen(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& path) {
    return ::DeleteFileW(win32::Widen(path).c_str()) != 0;
}

}  // namespace utaba
