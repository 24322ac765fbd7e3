// Kept copies of a file that a command is about to change in place, so that the user can go
// back to it. The copies live in one folder beside the program (never on the card), named by
// the time they were made in UTC (the "Z"), a short tag of the file's place on its card and the
// file's name:
//   20261222-071502-123Z-1a2b3c4d-STARTUP.BIN
// with a note beside each copy that holds the full path of the file it was made of:
//   20261222-071502-123Z-1a2b3c4d.from
// The tag hashes the file's place below the root of the volume it is on (at most its folder
// and its name, letters in upper case), not its full path, so the copies of a card's file are
// found again when the card is mounted at another path or under another drive letter. Copies
// made before, named by local time and a hash of the full path
// (20261222-071502-123-1a2b3c4d-STARTUP.BIN), are still read: they belong to that full path.
// No two copies in the folder share a time, and a new copy's time is later than every other's,
// so the times give the order in which the copies were made. Only the newest copies are kept
// (kMaxKeptCopies, kMaxKeptCopyBytes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/file.h"

namespace utaba {

// The folder beside the executable where the commands keep their copies.
constexpr const char* kKeptCopiesFolder = "backups";

// The folder keeps its newest copies: at most kMaxKeptCopies of them, together at most
// kMaxKeptCopyBytes. The copy just made is always kept, however large.
constexpr size_t kMaxKeptCopies = 50;
constexpr uint64_t kMaxKeptCopyBytes = uint64_t{512} << 20;

struct KeptCopy {
    std::string path;              // full path of the copy
    std::string fileName;          // the copied file's name (STARTUP.BIN)
    int64_t madeAt = 0;            // when it was made: milliseconds since 1970-01-01 00:00 UTC
    std::string time;              // the same as text: "2026-12-22 07:15:02.123 UTC"
    std::string madeOf;            // the full path of the file it copies; empty when not known
    std::optional<uint64_t> size;  // its length; nothing when it cannot be opened
    std::string readError;         // why the copy, or its note that is there, could not be read
};

// Copies the whole content of `source`, an open file that is read from its start, into
// `folder` (made when missing) under a new name for `sourcePath`; flushed to the storage device
// before this returns. Returns the copy's path, or nothing when the copy could not be made; no
// error is thrown for the copy, and `source` is left at its start. A failed read of `source`
// throws FileError with its path.
std::optional<std::string> KeepCopy(CFile& source, const std::string& sourcePath,
                                    const std::string& folder);

// The same for a file that is not open: opened for reading for the copy. Nothing when it
// cannot be opened or copied.
std::optional<std::string> KeepCopy(const std::string& sourcePath, const std::string& folder);

// Keeps the newest copies of `folder` by the time they were made: the newest always, then as
// many as fit `maxCopies` and `maxBytes` together; removes the older ones with their notes,
// notes without a copy, and the new files of copies that a killed run left unfinished.
// KeepCopy runs it with kMaxKeptCopies and kMaxKeptCopyBytes.
void PruneKeptCopies(const std::string& folder, size_t maxCopies, uint64_t maxBytes);

// The copies in `folder` of the file at `sourcePath` (by its place on its card, and those of
// the old naming by its full path), newest first.
std::vector<KeptCopy> KeptCopiesOf(const std::string& folder, const std::string& sourcePath);

// The copies in `folder` of the file at `sourcePath` (of every file when it is empty), newest
// first, into `copies`. A failure, with the system's reason, when the folder is there but
// cannot be read. A folder that is not there holds no copies.
FileResult ReadKeptCopies(const std::string& folder, const std::string& sourcePath,
                          std::vector<KeptCopy>& copies);

// The name of the file that the kept copy named `copyName` copies ("STARTUP.BIN" for
// "20261222-071502-123Z-1a2b3c4d-STARTUP.BIN"); nothing when the name is not a kept copy's.
std::optional<std::string> CopiedFileName(const std::string& copyName);

// True when `name` is the note of a kept copy (or the new file of one), not a copy.
bool IsKeptCopyNoteName(const std::string& name);

// The place of `path` on its card: its folder's name and its own below the root of its volume
// (only its name for a file at the root), joined by "/", letters in upper case.
// "/media/alice/CARD/STARTUP.BIN" (CARD the mount point) and "E:\startup.bin" give
// "STARTUP.BIN"; "/home/a/cards/red/STARTUP.BIN" gives "RED/STARTUP.BIN".
std::string PlaceOnCard(const std::string& path);

// The name part that tells the copies of `sourcePath` from those of other files: 8 hex digits
// of a hash of its place on its card.
std::string KeptCopySourceTag(const std::string& sourcePath);

}  // namespace utaba
