// Reading back what was written, from the storage device rather than the system's cache: a
// card that reports every write as done but keeps nothing, keeps zeros or wraps around (a
// fake-capacity card) is caught before success is reported.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

namespace utaba {

// The reason a front end gives when a read-back found other bytes than were written.
constexpr const char* kNotKeptReason = "the card did not keep what was written";

// Gives the next `size` bytes that the file should hold into `into`; returns how many it gave,
// fewer only at the end of what was meant.
using MeantBytes = std::function<size_t(uint8_t* into, size_t size)>;

// Whether the file at `path`, read past the cache (CFile::Mode::ReadPastCache) from its start
// to its end, holds exactly the bytes that `meant` gives, no more and no fewer. False also
// when it cannot be opened. A failed read throws FileError with `path`.
bool FileHoldsMeant(const std::string& path, const MeantBytes& meant);

// The same for `bytes`.
bool FileHolds(const std::string& path, std::span<const uint8_t> bytes);

// The same for the whole content of the file `source`, read as usual. False when `source`
// cannot be opened; a failed read of it throws FileError with its path.
bool FileHoldsCopyOf(const std::string& path, const std::string& source);

}  // namespace utaba
