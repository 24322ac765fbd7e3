/*
 * Replays a record of file changes in memory and puts together the folders that a crash after each
 * prefix of it could leave. The constructor turns the calls into numbered files with one full copy
 * of the content per change, plus a list of the calls that change names. For one crash point,
 * PointAt splits this into what is durable and a list of choices; a vector with one index per
 * choice then drives Build, which makes the folder, and Explain, which puts the same indexes into
 * words. ForEachState generates these vectors and drops folders it has already shown.
 */
#include "faults/crash_model.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace utaba::faults {
namespace {

namespace fs = std::filesystem;

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Checks every level up to the root: "a/b" needs both "a/b" and "a" in the set. The empty name
// ends the recursion, as the root is taken to be there.
bool FolderExists(const std::set<std::string>& folders, const std::string& folder) {
    return folder.empty() || (folders.count(folder) && FolderExists(folders, ParentOf(folder)));
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Hex(uint64_t value) {
    std::ostringstream out;
    out << "0x" << std::uppercase << std::hex << value;
    return out.str();
}

uint64_t Fnv(uint64_t hash, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t k = 0; k < size; ++k) {
        hash ^= p[k];
        hash *= 1099511628211ull;
    }
    return hash;
}

// The map and the set are ordered, so equal states hash the same. Contents go through std::hash,
// whose values are only comparable within one run of the program.
uint64_t HashOf(const FolderState& state) {
    uint64_t hash = 14695981039346656037ull;
    for (const auto& [name, bytes] : state.files) {
        // The terminating zero is hashed too and keeps neighbouring names apart.
        hash = Fnv(hash, name.data(), name.size() + 1);
        const uint64_t content = std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        hash = Fnv(hash, &content, sizeof content);
    }
    for (const std::string& folder : state.folders)
        hash = Fnv(hash, folder.data(), folder.size() + 1);
    return hash;
}

const std::map<std::string, DiskOp::Kind>& KindsByName() {
    static const std::map<std::string, DiskOp::Kind> kinds = {
        {"create", DiskOp::Kind::Create},        {"write", DiskOp::Kind::Write},
        {"truncate", DiskOp::Kind::Truncate},    {"flush", DiskOp::Kind::Flush},
        {"flushdir", DiskOp::Kind::FlushFolder}, {"rename", DiskOp::Kind::Rename},
        {"unlink", DiskOp::Kind::Unlink},        {"rmdir", DiskOp::Kind::RemoveFolder},
        {"mkdir", DiskOp::Kind::MakeFolder},
    };
    return kinds;
}

std::string NameOf(DiskOp::Kind kind) {
    for (const auto& [name, k] : KindsByName()) {
        if (k == kind)
            return name;
    }
    return "?";
}

}  // namespace

std::string Describe(const DiskOp& op) {
    std::string text = NameOf(op.kind) + " " + (op.path.empty() ? "." : op.path);
    switch (op.kind) {
        case DiskOp::Kind::Write:
            text += " " + std::to_string(op.length) + " bytes at " + Hex(op.offset);
            break;
        case DiskOp::Kind::Truncate:
            text += " to " + std::to_string(op.length);
            break;
        case DiskOp::Kind::Rename:
            text += " from " + op.from;
            break;
        default:
            break;
    }
    return text;
}

// Each line holds tab-separated fields: the kind, the path, then the old name for a rename, the
// new length for a truncate, or the offset, length and position in the data file for a write.
std::vector<DiskOp> ReadDiskRecord(const std::string& path) {
    const Bytes data = fs::exists(path + ".data") ? ReadAll(path + ".data") : Bytes();
    std::ifstream in(path);
    std::vector<DiskOp> ops;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string part; std::getline(fields, part, '\t');)
            f.push_back(part);
        auto kind = f.empty() ? KindsByName().end() : KindsByName().find(f[0]);
        if (kind == KindsByName().end() || f.size() < 2)
            throw std::runtime_error("the record has a line it cannot read: " + line);
        DiskOp op;
        op.kind = kind->second;
        op.path = f[1];
        auto number = [&](size_t k) -> uint64_t {
            if (f.size() <= k)
                throw std::runtime_error("the record has a line it cannot read: " + line);
            return std::stoull(f[k]);
        };
        if (op.kind == DiskOp::Kind::Rename) {
            if (f.size() < 3)
                throw std::runtime_error("the record has a line it cannot read: " + line);
            op.from = f[2];
        } else if (op.kind == DiskOp::Kind::Write) {
            op.offset = number(2);
            op.length = number(3);
            const uint64_t at = number(4);
            // Testing `at` first keeps the unsigned subtraction from wrapping. With 10 bytes of
            // data, a write of 4 at position 8 is refused, since only 2 are left.
            if (at > data.size() || data.size() - at < op.length)
                throw std::runtime_error("the record's bytes are short for: " + line);
            op.bytes.assign(data.begin() + static_cast<ptrdiff_t>(at),
                            data.begin() + static_cast<ptrdiff_t>(at + op.length));
        } else if (op.kind == DiskOp::Kind::Truncate) {
            op.length = number(2);
        }
        ops.push_back(std::move(op));
    }
    return ops;
}

// `skip` applies to regular files only; folders are listed regardless, and anything that is
// neither is left out. Paths get forward slashes, which ParentOf splits on.
FolderState ReadFolder(const std::string& root, const std::set<std::string>& skip) {
    FolderState state;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        if (entry.is_directory())
            state.folders.insert(rel);
        else if (entry.is_regular_file() && !skip.count(rel))
            state.files[rel] = ReadAll(entry.path().string());
    }
    return state;
}

// One pending choice of a crash point: which version a block or a size shows, or how many of a
// folder's pending calls happened. values[0] is the least that can have persisted.
struct CrashModel::Choice {
    // Block uses `inode` and `block`, Size only `inode`, Folder only `folder`; the rest keep their
    // defaults.
    enum class What { Block, Size, Folder } what = What::Block;
    int inode = -1;
    uint64_t block = 0;
    std::string folder;
    std::vector<size_t> values;  // versions (Block, Size) or counts of calls (Folder)
};

// A crash after `issued` calls: what is durable, and the choices of what is not.
struct CrashModel::Point {
    size_t issued = 0;
    std::vector<size_t> latest, durable;  // per file, versions
    std::vector<bool> nameDurable;        // per call on a folder (index into nameOps_)
    std::map<std::string, std::vector<size_t>> pendingNames;  // folder -> its pending calls
    std::vector<Choice> choices;
    std::vector<int> sizeChoice;                    // per file, its choice or -1
    std::vector<std::vector<size_t>> blockChoices;  // per file, its choices
    std::map<std::string, size_t> folderChoice;
};

CrashModel::CrashModel(const FolderState& before, std::vector<DiskOp> ops, CrashOptions options)
    : ops_(std::move(ops)), options_(options), baseFolders_(before.folders) {
    for (const auto& [name, bytes] : before.files) {
        baseNames_[name] = static_cast<int>(inodes_.size());
        inodes_.push_back({{Version{bytes}}, {}});
    }
    // `names` follows the record as if every call took effect at once, and tells which file a path
    // means at each call. `baseNames_` stays as it was before the run, since PointAt and Build
    // start from it.
    std::map<std::string, int> names = baseNames_;
    auto named = [&](const std::string& path, size_t i) {
        auto it = names.find(path);
        if (it == names.end())
            throw std::runtime_error("call #" + std::to_string(i + 1) + " (" + Describe(ops_[i]) +
                                     ") names a file that is not there");
        return it->second;
    };
    inodeOfOp_.assign(ops_.size(), -1);
    const uint64_t block = options_.block;
    for (size_t i = 0; i < ops_.size(); ++i) {
        const DiskOp& op = ops_[i];
        switch (op.kind) {
            case DiskOp::Kind::Create: {
                const int id = static_cast<int>(inodes_.size());
                // A create starts a new file whose version 0 is empty, even when the path was in
                // use, so a crash can show the name with no data. The file that had the name
                // before keeps its number for states in which the create is lost.
                inodes_.push_back({{Version{}}, {}});
                names[op.path] = id;
                nameOps_.push_back({i, ParentOf(op.path), id});
                break;
            }
            case DiskOp::Kind::Rename: {
                const int id = named(op.from, i);
                names.erase(op.from);
                names[op.path] = id;
                nameOps_.push_back({i, ParentOf(op.path), id});
                break;
            }
            case DiskOp::Kind::Unlink:
                // Called only for its check that the file exists. The versions stay in `inodes_`,
                // because earlier crash points, or a lost unlink, still need them.
                named(op.path, i);
                names.erase(op.path);
                nameOps_.push_back({i, ParentOf(op.path), -1});
                break;
            case DiskOp::Kind::MakeFolder:
            case DiskOp::Kind::RemoveFolder:
                nameOps_.push_back({i, ParentOf(op.path), -1});
                break;
            case DiskOp::Kind::Write:
            case DiskOp::Kind::Truncate: {
                const int id = named(op.path, i);
                inodeOfOp_[i] = id;
                // Each version is a full copy of the previous content with this change applied, so
                // a block can later be read as it stood after any of the calls.
                Version v{inodes_[id].versions.back().content};
                v.op = i;
                const uint64_t oldSize = v.content.size();
                if (op.kind == DiskOp::Kind::Write) {
                    if (v.content.size() < op.offset + op.length)
                        v.content.resize(op.offset + op.length, 0);
                    std::copy(op.bytes.begin(), op.bytes.end(),
                              v.content.begin() + static_cast<ptrdiff_t>(op.offset));
                    // The range is half open and rounded outward: 6 bytes at 510 with blocks of
                    // 512 give 0 to (510 + 6 + 511) / 512 = 2, so blocks 0 and 1. An empty write
                    // changes no block.
                    v.firstBlock = op.offset / block;
                    v.endBlock =
                        op.length ? (op.offset + op.length + block - 1) / block : v.firstBlock;
                } else {
                    v.content.resize(op.length, 0);
                    // A cut changes the blocks from the new end to the old one.
                    v.firstBlock = op.length / block;
                    // Cutting 1300 bytes to 600 gives blocks 1 and 2: 600 / 512 = 1 and (1300 +
                    // 511) / 512 = 3. A truncate that grows the file marks no blocks and is only a
                    // size change.
                    v.endBlock = std::max(v.firstBlock, (oldSize + block - 1) / block);
                    if (op.length >= oldSize)
                        v.endBlock = v.firstBlock;
                }
                v.sizeChanged = v.content.size() != oldSize;
                inodes_[id].versions.push_back(std::move(v));
                break;
            }
            case DiskOp::Kind::Flush: {
                const int id = named(op.path, i);
                inodeOfOp_[i] = id;
                inodes_[id].flushes.push_back({i, inodes_[id].versions.size() - 1});
                break;
            }
            case DiskOp::Kind::FlushFolder:
                folderFlushes_[op.path].push_back(i);
                break;
        }
    }
}

// Data comes first, then names, then the choices, because only files that some state can name get
// data choices. `issued` counts calls, so the call with index `issued` has not been made.
CrashModel::Point CrashModel::PointAt(size_t issued) const {
    Point p;
    p.issued = issued;
    const size_t files = inodes_.size();
    p.latest.assign(files, 0);
    p.durable.assign(files, 0);
    p.sizeChoice.assign(files, -1);
    p.blockChoices.assign(files, {});
    for (size_t id = 0; id < files; ++id) {
        const Inode& f = inodes_[id];
        // Versions and flushes are both in call order: this loop can stop at the first version
        // made after the crash, and below the last flush before the crash decides.
        for (size_t v = 1; v < f.versions.size() && f.versions[v].op < issued; ++v)
            p.latest[id] = v;
        for (const auto& [call, version] : f.flushes) {
            if (call < issued)
                p.durable[id] = version;
        }
    }
    // Calls on folders: durable once a later flush of their folder was made.
    auto flushedAfter = [&](const std::string& folder, size_t op) {
        // The flush must come after the call and before the crash. One flush covers all earlier
        // calls on its folder, so in each folder the durable calls come before the pending ones.
        auto it = folderFlushes_.find(folder);
        if (it == folderFlushes_.end())
            return false;
        return std::any_of(it->second.begin(), it->second.end(),
                           [&](size_t call) { return call > op && call < issued; });
    };
    p.nameDurable.assign(nameOps_.size(), false);
    std::set<int> relevant;
    std::map<std::string, int> durableNames = baseNames_, latestNames = baseNames_;
    auto apply = [&](std::map<std::string, int>& names, const NameOp& n) {
        const DiskOp& op = ops_[n.op];
        if (op.kind == DiskOp::Kind::Rename)
            names.erase(op.from);
        if (op.kind == DiskOp::Kind::Unlink)
            names.erase(op.path);
        if (n.inode >= 0)
            names[op.path] = n.inode;
    };
    for (size_t j = 0; j < nameOps_.size() && nameOps_[j].op < issued; ++j) {
        const NameOp& n = nameOps_[j];
        p.nameDurable[j] = flushedAfter(n.folder, n.op);
        if (p.nameDurable[j]) {
            apply(durableNames, n);
        } else {
            p.pendingNames[n.folder].push_back(j);
            // Neither name map holds a file that was created and then removed while both calls
            // were pending, yet a state in which only the create happened shows it.
            if (n.inode >= 0)
                relevant.insert(n.inode);
        }
        apply(latestNames, n);
    }
    // The files that a state can name: their data choices matter, other files' do not.
    for (const auto* names : {&durableNames, &latestNames}) {
        for (const auto& entry : *names)
            relevant.insert(entry.second);
    }
    for (int id : relevant) {
        const Inode& f = inodes_[id];
        const size_t d = p.durable[id], last = p.latest[id];
        if (last <= d)
            continue;
        // The durable version is the first value, so index 0 means that no size change since the
        // last flush arrived.
        Choice size{Choice::What::Size, id, 0, {}, {d}};
        std::map<uint64_t, std::vector<size_t>> blocks;
        for (size_t v = d + 1; v <= last; ++v) {
            const Version& version = f.versions[v];
            if (version.sizeChanged)
                size.values.push_back(v);
            // A block gets values only from the calls that touched it. If version 1 is durable,
            // version 2 changed block 0 and version 3 changed blocks 0 and 1, the values are {1,
            // 2, 3} and {1, 3}.
            for (uint64_t b = version.firstBlock; b < version.endBlock; ++b) {
                auto& values = blocks[b];
                if (values.empty())
                    values.push_back(d);
                values.push_back(v);
            }
        }
        if (size.values.size() > 1) {
            p.sizeChoice[id] = static_cast<int>(p.choices.size());
            p.choices.push_back(std::move(size));
        }
        for (auto& [b, values] : blocks) {
            // A block that reads the same whichever call reached it is no choice.
            auto blockOf = [&](size_t v) {
                const Bytes& c = f.versions[v].content;
                Bytes out(options_.block, 0);
                for (uint64_t k = b * options_.block; k < c.size() && k < (b + 1) * options_.block;
                     ++k)
                    out[k - b * options_.block] = c[k];
                return out;
            };
            const Bytes first = blockOf(values[0]);
            if (std::all_of(values.begin() + 1, values.end(),
                            [&](size_t v) { return blockOf(v) == first; }))
                continue;
            p.blockChoices[id].push_back(p.choices.size());
            p.choices.push_back({Choice::What::Block, id, b, {}, std::move(values)});
        }
    }
    // Calls on one folder persist in order, so the choice is how many of them happened: with two
    // pending calls the values are 0, 1 and 2.
    for (const auto& [folder, pending] : p.pendingNames) {
        Choice c{Choice::What::Folder, -1, 0, folder, {}};
        for (size_t k = 0; k <= pending.size(); ++k)
            c.values.push_back(k);
        p.folderChoice[folder] = p.choices.size();
        p.choices.push_back(std::move(c));
    }
    return p;
}

FolderState CrashModel::Build(const Point& p, const std::vector<size_t>& picks) const {
    std::map<std::string, int> names = baseNames_;
    std::set<std::string> folders = baseFolders_;
    std::map<std::string, size_t> applied;  // folder -> pending calls applied so far
    for (size_t j = 0; j < nameOps_.size() && nameOps_[j].op < p.issued; ++j) {
        const NameOp& n = nameOps_[j];
        if (!p.nameDurable[j]) {
            const size_t choice = p.folderChoice.at(n.folder);
            // The count goes up for skipped calls as well, so exactly the first `values[pick]`
            // pending calls of the folder pass.
            if (applied[n.folder]++ >= p.choices[choice].values[picks[choice]])
                continue;
        }
        const DiskOp& op = ops_[n.op];
        switch (op.kind) {
            case DiskOp::Kind::Rename:
                // The file number comes from the record, not from a lookup of the old name, so a
                // rename into another folder gives the file its new name even when its create was
                // lost.
                names.erase(op.from);
                names[op.path] = n.inode;
                break;
            case DiskOp::Kind::Create:
                names[op.path] = n.inode;
                break;
            case DiskOp::Kind::Unlink:
                names.erase(op.path);
                break;
            case DiskOp::Kind::MakeFolder:
                folders.insert(op.path);
                break;
            case DiskOp::Kind::RemoveFolder:
                folders.erase(op.path);
                break;
            default:
                break;
        }
    }
    FolderState state;
    for (const std::string& folder : folders) {
        if (FolderExists(folders, folder))
            state.folders.insert(folder);
    }
    const uint64_t block = options_.block;
    for (const auto& [name, id] : names) {
        // A file's create can be durable while the mkdir of its folder is not; the file then
        // cannot be reached and is left out.
        if (!FolderExists(folders, ParentOf(name)))
            continue;
        const Inode& f = inodes_[id];
        const size_t d = p.durable[id];
        // The durable content is cut or extended to the chosen size first, then the chosen blocks
        // are laid over it. If 100 durable bytes grew to 600 and only the size persisted, bytes
        // 100 to 599 read zero.
        Bytes content = f.versions[d].content;
        const int sizeChoice = p.sizeChoice[id];
        const size_t size =
            sizeChoice < 0
                ? content.size()
                : f.versions[p.choices[sizeChoice].values[picks[sizeChoice]]].content.size();
        content.resize(size, 0);
        for (size_t c : p.blockChoices[id]) {
            const Bytes& from = f.versions[p.choices[c].values[picks[c]]].content;
            const uint64_t begin = p.choices[c].block * block;
            // Blocks are clipped to the chosen size, so data past a size that was lost does not
            // show.
            const uint64_t end = std::min<uint64_t>(begin + block, size);
            for (uint64_t k = begin; k < end; ++k)
                content[k] = k < from.size() ? from[k] : 0;
        }
        state.files[name] = std::move(content);
    }
    return state;
}

// Turns the picks back into a fate for each pending call. The map is keyed by call index, so the
// lines come out in the order of the record.
std::vector<std::string> CrashModel::Explain(const Point& p,
                                             const std::vector<size_t>& picks) const {
    struct Fate {
        std::vector<uint64_t> kept, lost;  // blocks
        int size = -1, name = -1;          // -1 no such choice, 0 lost, 1 persisted
    };
    std::map<size_t, Fate> fates;  // by call
    for (size_t c = 0; c < p.choices.size(); ++c) {
        const Choice& choice = p.choices[c];
        const size_t pick = picks[c];
        if (choice.what == Choice::What::Folder) {
            const auto& pending = p.pendingNames.at(choice.folder);
            for (size_t k = 0; k < pending.size(); ++k)
                fates[nameOps_[pending[k]].op].name = k < choice.values[pick] ? 1 : 0;
            continue;
        }
        const Inode& f = inodes_[choice.inode];
        // Starts at 1, as value 0 is the durable version. Every call up to the pick counts as
        // persisted, even if a later one then overwrote its block.
        for (size_t k = 1; k < choice.values.size(); ++k) {
            Fate& fate = fates[f.versions[choice.values[k]].op];
            if (choice.what == Choice::What::Size)
                fate.size = k <= pick ? 1 : 0;
            else
                (k <= pick ? fate.kept : fate.lost).push_back(choice.block);
        }
    }
    auto blocks = [](const std::vector<uint64_t>& list) {
        if (list.size() > 6)
            return std::to_string(list.size()) + " blocks";
        std::string text = list.size() == 1 ? "block" : "blocks";
        for (uint64_t b : list)
            text += " " + std::to_string(b);
        return text;
    };
    std::vector<std::string> lines;
    for (const auto& [call, fate] : fates) {
        std::string line = "#" + std::to_string(call + 1) + " " + Describe(ops_[call]) + ": ";
        std::vector<std::string> parts;
        if (fate.name >= 0)
            parts.push_back(fate.name ? "happened" : "did not happen");
        if (!fate.kept.empty())
            parts.push_back(blocks(fate.kept) + " persisted");
        if (!fate.lost.empty())
            parts.push_back(blocks(fate.lost) + " lost");
        if (fate.size >= 0)
            parts.push_back(fate.size ? "its size persisted" : "its size lost");
        for (size_t k = 0; k < parts.size(); ++k)
            line += (k ? ", " : "") + parts[k];
        lines.push_back(line);
    }
    return lines;
}

FolderState CrashModel::Final() const {
    const Point p = PointAt(ops_.size());
    std::vector<size_t> picks;
    for (const Choice& c : p.choices)
        picks.push_back(c.values.size() - 1);
    return Build(p, picks);
}

CrashFigures CrashModel::ForEachState(const std::function<void(const CrashState&)>& visit) const {
    CrashFigures figures;
    // Shared by all crash points: a folder that several of them can leave is visited once, at the
    // earliest.
    std::unordered_set<uint64_t> seen;
    std::mt19937 random(options_.seed);
    for (size_t issued = 0; issued <= ops_.size(); ++issued) {
        const Point p = PointAt(issued);
        ++figures.crashPoints;
        auto tryPicks = [&](const std::vector<size_t>& picks) {
            ++figures.statesBuilt;
            const FolderState state = Build(p, picks);
            if (!seen.insert(HashOf(state)).second)
                return;
            ++figures.distinctStates;
            // The state and the explanation refer to locals of this loop, so `visit` must not keep
            // them after it returns.
            visit({issued, &state, [&, picks] { return Explain(p, picks); }});
        };
        // Counts the steps above the least state over all choices. The combinations number at most
        // 2 to the power of this, so the default limit of 10 means at most 1024 states for an
        // enumerated point.
        size_t units = 0;
        for (const Choice& c : p.choices)
            units += c.values.size() - 1;
        const size_t n = p.choices.size();
        std::vector<size_t> picks(n, 0);
        if (units <= options_.maxEnumerated) {
            // Every combination, counted in mixed radix.
            for (;;) {
                tryPicks(picks);
                // Choices of 2 and 3 values run 00, 10, 01, 11, 02, 12; then every digit wraps,
                // `k` reaches `n` and the loop ends. With no choices the single empty combination
                // is tried once.
                size_t k = 0;
                while (k < n && ++picks[k] == p.choices[k].values.size())
                    picks[k++] = 0;
                if (k == n)
                    break;
            }
            continue;
        }
        ++figures.sampledPoints;
        std::vector<size_t> all(n);
        for (size_t k = 0; k < n; ++k)
            all[k] = p.choices[k].values.size() - 1;
        tryPicks(picks);
        tryPicks(all);
        // Each value of each choice is tried with all others at their least and with all others at
        // their newest. Folders that repeat are dropped in tryPicks.
        for (size_t k = 0; k < n; ++k) {
            for (size_t v = 0; v < p.choices[k].values.size(); ++v) {
                std::vector<size_t> only(n, 0), allBut = all;
                only[k] = v;
                allBut[k] = v;
                tryPicks(only);
                tryPicks(allBut);
            }
        }
        for (size_t s = 0; s < options_.samples; ++s) {
            for (size_t k = 0; k < n; ++k)
                picks[k] = std::uniform_int_distribution<size_t>(
                    0, p.choices[k].values.size() - 1)(random);
            tryPicks(picks);
        }
    }
    return figures;
}

}  // namespace utaba::faults
