// A file of bytes with a position, as the program splicer reads and writes it: a file opened on
// the card (OpenedByteFile, over the file class) or bytes in memory (MemoryByteFile), so the same
// operations run over either, in the program and in tests and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace utaba {

class CFile;

class ByteFile {
  public:
    virtual ~ByteFile() = default;
    // Reads up to `count` bytes from the position on and moves past them; fewer only at the end.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes all `count` bytes at the position (the file grows as needed) and moves past them.
    virtual void Write(const void* buffer, size_t count) = 0;
    // Moves to `offset` from the start; returns the new position.
    virtual uint64_t Seek(uint64_t offset) = 0;
    // Moves to the end; returns the file's length.
    virtual uint64_t SeekToEnd() = 0;
    // Cuts or extends the file to `length` bytes.
    virtual void Truncate(uint64_t length) = 0;
    // Returns once every byte written so far is on the storage device.
    virtual void Flush() = 0;
    // Reads up to `count` bytes at `offset` as the storage device holds them (after a Flush),
    // not as a cache in front of it remembers them; fewer only at the end. The position is
    // anywhere afterwards.
    virtual size_t ReadBack(uint64_t offset, void* buffer, size_t count) {
        Seek(offset);
        return Read(buffer, count);
    }
};

// An open file of the file class; its errors are the file class's (FileError).
class OpenedByteFile : public ByteFile {
  public:
    explicit OpenedByteFile(CFile& file) : file_(file) {}
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    uint64_t Seek(uint64_t offset) override;
    uint64_t SeekToEnd() override;
    void Truncate(uint64_t length) override;
    void Flush() override;
    size_t ReadBack(uint64_t offset, void* buffer, size_t count) override;

  private:
    CFile& file_;
};

// Bytes in memory, positioned at 0. A write past the end fills the gap with zero bytes.
class MemoryByteFile : public ByteFile {
  public:
    MemoryByteFile() = default;
    explicit MemoryByteFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // Hands the bytes over (the file is empty afterwards), keeping their buffer.
    std::vector<uint8_t> Take() {
        position_ = 0;
        return std::move(bytes_);
    }

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    uint64_t Seek(uint64_t offset) override;
    uint64_t SeekToEnd() override;
    void Truncate(uint64_t length) override;
    void Flush() override {}

  private:
    std::vector<uint8_t> bytes_;
    uint64_t position_ = 0;
};

}  // namespace utaba
