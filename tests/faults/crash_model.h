// The states that a crash (a pulled card, a power loss) can leave on the disk, built from a
// folder before a run and the record of what the run's system calls changed (the shim's
// UTABA_SHIM_RECORD).
//
// The model of what reaches the disk, for a crash after any prefix of the recorded calls:
// - data: what a write or a cut changed persists per block (512 bytes), each block on its own
//   and in any order, as the content the block had after one of the calls that changed it
//   (or before them); a flush (fsync, fdatasync) of the file makes everything before it
//   durable;
// - a file's size persists apart from its data: a grown size can persist before the data
//   (the new range reads zeros), a cut before or after the blocks it cut;
// - a create, rename, unlink, mkdir or rmdir of a folder is durable only after a flush of that
//   folder; before that it may or may not have happened, in order for one folder (a prefix of
//   that folder's calls). A rename belongs to the folder of its new name.
//
// A crash point with at most `maxEnumerated` pending choices (one for each block of a call
// not yet flushed, one for each size change, one for each call on a folder not yet flushed)
// is tried in every combination; beyond that the states with nothing, everything, or all but
// or only one choice persisted, and `samples` random ones (a fixed seed).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace utaba::faults {

using Bytes = std::vector<uint8_t>;

// One change that a system call made, as the shim recorded it. Paths are relative to the
// watched folder ("" is the folder itself).
struct DiskOp {
    enum class Kind {
        Create,
        Write,
        Truncate,
        Flush,
        FlushFolder,
        Rename,
        Unlink,
        RemoveFolder,
        MakeFolder
    };
    Kind kind = Kind::Write;
    std::string path;  // a rename's new name
    std::string from;  // a rename's old name
    uint64_t offset = 0;
    uint64_t length = 0;  // a write's byte count, a cut's new length
    Bytes bytes;          // a write's bytes
};

// "write card/STARTUP.BIN 6 bytes at 0x21FD", "rename card/SONG01.BIN from ~SONG01...".
std::string Describe(const DiskOp& op);

// Reads the record at `path` and its bytes (`path`.data). Throws std::runtime_error on a line
// it does not understand.
std::vector<DiskOp> ReadDiskRecord(const std::string& path);

// A folder's regular files and sub-folders by their paths relative to it.
struct FolderState {
    std::map<std::string, Bytes> files;
    std::set<std::string> folders;
    bool operator==(const FolderState&) const = default;
};

// The folder at `root` as it is, leaving out the files named in `skip` (relative paths).
FolderState ReadFolder(const std::string& root, const std::set<std::string>& skip = {});

// One state a crash can leave.
struct CrashState {
    size_t issued = 0;  // the calls 1..issued were made before the crash
    const FolderState* files = nullptr;
    // Which of the calls not yet durable reached the disk, one line each ("#7 write ...: ...").
    std::function<std::vector<std::string>()> pending;
};

struct CrashOptions {
    size_t block = 512;
    size_t maxEnumerated = 10;
    size_t samples = 1000;
    uint32_t seed = 20261225;
};

struct CrashFigures {
    size_t crashPoints = 0;     // prefixes of the record tried (none .. all calls)
    size_t sampledPoints = 0;   // of them, those with more than maxEnumerated pending choices
    size_t statesBuilt = 0;     // every state put together
    size_t distinctStates = 0;  // of them, different folders (only these are visited)
};

class CrashModel {
  public:
    // Throws std::runtime_error when the record names a file that is not there.
    CrashModel(const FolderState& before, std::vector<DiskOp> ops, CrashOptions options = {});

    const std::vector<DiskOp>& Ops() const { return ops_; }
    // The folder once every call reached the disk.
    FolderState Final() const;
    // Visits every distinct state of every crash point.
    CrashFigures ForEachState(const std::function<void(const CrashState&)>& visit) const;

  private:
    struct Version {
        Bytes content;
        size_t op = 0;                          // the call that made it (version 0: none)
        uint64_t firstBlock = 0, endBlock = 0;  // the blocks it changed
        bool sizeChanged = false;
    };
    struct Inode {
        std::vector<Version> versions;
        std::vector<std::pair<size_t, size_t>> flushes;  // (call, versions durable by it)
    };
    struct NameOp {
        size_t op = 0;
        std::string folder;
        int inode = -1;  // the file a create or rename names
    };
    struct Choice;
    struct Point;

    Point PointAt(size_t issued) const;
    FolderState Build(const Point& point, const std::vector<size_t>& picks) const;
    std::vector<std::string> Explain(const Point& point, const std::vector<size_t>& picks) const;

    std::vector<DiskOp> ops_;
    CrashOptions options_;
    std::map<std::string, int> baseNames_;
    std::set<std::string> baseFolders_;
    std::vector<Inode> inodes_;
    std::vector<NameOp> nameOps_;
    std::map<std::string, std::vector<size_t>> folderFlushes_;  // folder -> its flush calls
    std::vector<int> inodeOfOp_;  // the file a data call or flush acts on
};

}  // namespace utaba::faults
