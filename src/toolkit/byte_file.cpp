/*
 * Gives one set of byte-file operations two backings: an open CFile, to which each call is passed
 * on, and a vector in memory with its own position. In memory the position is free to lie past the
 * end; reads there yield nothing, and the next write of at least one byte fills the gap.
 */
#include "toolkit/byte_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "toolkit/file.h"

namespace utaba {

size_t OpenedByteFile::Read(void* buffer, size_t count) {
    return file_.Read(buffer, count);
}

void OpenedByteFile::Write(const void* buffer, size_t count) {
    file_.Write(buffer, count);
}

uint64_t OpenedByteFile::Seek(uint64_t offset) {
    return file_.Seek(offset);
}

uint64_t OpenedByteFile::SeekToEnd() {
    return file_.SeekToEnd();
}

void OpenedByteFile::Truncate(uint64_t length) {
    file_.Truncate(length);
}

void OpenedByteFile::Flush() {
    file_.Flush();
}

size_t OpenedByteFile::ReadBack(uint64_t offset, void* buffer, size_t count) {
    return file_.ReadBack(offset, buffer, count);
}

size_t MemoryByteFile::Read(void* buffer, size_t count) {
    // Checked first because Seek and Truncate can leave the position past the end, where the
    // subtraction below would wrap.
    if (position_ >= bytes_.size())
        return 0;
    const size_t n = std::min<uint64_t>(count, bytes_.size() - position_);
    if (n)
        std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

void MemoryByteFile::Write(const void* buffer, size_t count) {
    if (count == 0)
        return;
    // Compared by subtraction, since adding `count` to a huge position could wrap round and pass.
    if (position_ > bytes_.max_size() - count)
        throw std::bad_alloc();
    const uint64_t end = position_ + count;
    // With 4 bytes held and the position at 10, writing 2 makes the length 12 and bytes 4 to 9
    // zero.
    if (end > bytes_.size())
        bytes_.resize(static_cast<size_t>(end), 0);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ = end;
}

uint64_t MemoryByteFile::Seek(uint64_t offset) {
    position_ = offset;
    return position_;
}

uint64_t MemoryByteFile::SeekToEnd() {
    position_ = bytes_.size();
    return position_;
}

void MemoryByteFile::Truncate(uint64_t length) {
    if (length > bytes_.max_size())
        throw std::bad_alloc();
    // The position stays where it was, even when the cut puts it past the new end.
    bytes_.resize(static_cast<size_t>(length), 0);
}

}  // namespace utaba
