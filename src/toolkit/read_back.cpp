#include "toolkit/read_back.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "toolkit/file.h"

namespace utaba {

bool FileHoldsMeant(const std::string& path, const MeantBytes& meant) {
    CFile file;
    if (!file.Open(path, CFile::Mode::ReadPastCache))
        return false;
    constexpr size_t kPiece = CFile::kReadPastCachePiece;
    std::vector<uint8_t> read(kPiece);
    std::vector<uint8_t> wanted(kPiece);
    for (;;) {
        const size_t n = file.Read(read.data(), kPiece);
        // What was meant, as many bytes as were read and one more, so that a file that holds
        // fewer bytes than meant is told from one that ends where it should.
        size_t m = 0;
        while (m < kPiece) {
            const size_t got = meant(wanted.data() + m, kPiece - m);
            if (got == 0)
                break;
            m += got;
        }
        if (n != m || std::memcmp(read.data(), wanted.data(), n) != 0)
            return false;
        if (n < kPiece) {
            file.Close();
            return true;
        }
    }
}

bool FileHolds(const std::string& path, std::span<const uint8_t> bytes) {
    size_t at = 0;
    return FileHoldsMeant(path, [&](uint8_t* into, size_t size) {
        const size_t n = std::min(size, bytes.size() - at);
        std::copy_n(bytes.data() + at, n, into);
        at += n;
        return n;
    });
}

bool FileHoldsCopyOf(const std::string& path, const std::string& source) {
    CFile from;
    if (!from.Open(source, CFile::Mode::Read))
        return false;
    const bool same =
        FileHoldsMeant(path, [&](uint8_t* into, size_t size) { return from.Read(into, size); });
    from.Close();
    return same;
}

}  // namespace utaba
