#include "toolkit/read_back.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "toolkit/file.h"

namespace utaba {

namespace {

// FileHoldsMeant with pieces of `piece` bytes. A file meant to hold fewer than `piece` bytes
// is read whole in one piece of its own length and one more byte (what a longer file shows):
// a buffer of 1 MiB for a note of 40 bytes cost more than the rest of the check together.
bool HoldsMeantInPieces(const std::string& path, const MeantBytes& meant, size_t piece) {
    CFile file;
    if (!file.Open(path, CFile::Mode::ReadPastCache))
        return false;
    // Not cleared: every byte that is compared was read or given first.
    const auto read = std::make_unique_for_overwrite<uint8_t[]>(piece);
    const auto wanted = std::make_unique_for_overwrite<uint8_t[]>(piece);
    for (;;) {
        const size_t n = file.Read(read.get(), piece);
        // What was meant, as many bytes as were read and one more, so that a file that holds
        // fewer bytes than meant is told from one that ends where it should.
        size_t m = 0;
        while (m < piece) {
            const size_t got = meant(wanted.get() + m, piece - m);
            if (got == 0)
                break;
            m += got;
        }
        if (n != m || std::memcmp(read.get(), wanted.get(), n) != 0)
            return false;
        if (n < piece) {
            file.Close();
            return true;
        }
    }
}

}  // namespace

bool FileHoldsMeant(const std::string& path, const MeantBytes& meant) {
    return HoldsMeantInPieces(path, meant, CFile::kReadPastCachePiece);
}

bool FileHolds(const std::string& path, std::span<const uint8_t> bytes) {
    size_t at = 0;
    // One byte more than meant shows a file that is longer. A piece smaller than the largest
    // is only ever the one read (on Windows every read but the last must be a whole piece).
    const size_t piece =
        bytes.size() < CFile::kReadPastCachePiece ? bytes.size() + 1 : CFile::kReadPastCachePiece;
    return HoldsMeantInPieces(
        path,
        [&](uint8_t* into, size_t size) {
            const size_t n = std::min(size, bytes.size() - at);
            std::copy_n(bytes.data() + at, n, into);
            at += n;
            return n;
        },
        piece);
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
