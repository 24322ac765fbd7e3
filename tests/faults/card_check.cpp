#include "faults/card_check.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "toolkit/kept_copies.h"

namespace utaba::faults {
namespace {

namespace fs = std::filesystem;

const std::string kIni = "app/Utaba.ini";
const std::string kMain = "card/STARTUP.BIN";
const std::string kBackups = "app/backups/";

std::string Describe(const Bytes* b) {
    return b ? std::to_string(b->size()) + " bytes" : "missing";
}

const Bytes* Find(const Snapshot& s, const std::string& rel) {
    auto it = s.find(rel);
    return it == s.end() ? nullptr : &it->second;
}

bool Same(const Bytes* a, const Bytes* b) {
    return (!a && !b) || (a && b && *a == *b);
}

// The settings file: every key it had is there, with its old value or the value of the run
// without fault.
void CheckSettings(const CardCheck& check, const Snapshot& now, std::vector<std::string>& out) {
    const Bytes* oldText = Find(check.before, kIni);
    const Bytes* newText = Find(check.after, kIni);
    const Bytes* nowText = Find(now, kIni);
    if (!oldText)
        return;
    if (!nowText) {
        out.push_back("Utaba.ini is gone");
        return;
    }
    const auto oldKeys = SettingsKeys(*oldText);
    const auto newKeys = newText ? SettingsKeys(*newText) : oldKeys;
    const auto nowKeys = SettingsKeys(*nowText);
    for (const auto& [key, value] : oldKeys) {
        auto it = nowKeys.find(key);
        if (it == nowKeys.end()) {
            out.push_back("Utaba.ini lost " + key);
            continue;
        }
        auto fresh = newKeys.find(key);
        if (it->second != value && (fresh == newKeys.end() || it->second != fresh->second))
            out.push_back("Utaba.ini has " + key + "=" + it->second);
    }
    for (const auto& [key, value] : nowKeys) {
        if (!oldKeys.count(key) && !newKeys.count(key))
            out.push_back("Utaba.ini gained " + key);
    }
    // A command writes its keys in one replacement: never some new values beside old ones.
    std::string oldOne, newOne;
    for (const auto& [key, value] : newKeys) {
        auto was = oldKeys.find(key);
        auto is = nowKeys.find(key);
        if (was == oldKeys.end() || was->second == value || is == nowKeys.end())
            continue;
        (is->second == value ? newOne : oldOne) = key;
    }
    if (!oldOne.empty() && !newOne.empty())
        out.push_back("Utaba.ini has " + newOne + " new beside " + oldOne + " old");
}

// A file of the main image that is a complete copy of the old one in backups/.
bool HasBackupOf(const Snapshot& now, const Bytes& old) {
    for (const auto& [rel, bytes] : now) {
        if (rel.rfind(kBackups, 0) == 0 && !IsTemporaryName(rel) && bytes == old)
            return true;
    }
    return false;
}

// Every byte of `img` is the old or the new image's byte at its place: what writing the right
// bytes, in pieces and interrupted, can leave (when a write is undone the old bytes return).
// The dispatch operand is judged on its own (it may name the shadow copy of an in-place splice).
bool OldOrNewByteForByte(const Bytes& img, const Bytes& old, const Bytes& fresh) {
    if (img.size() > std::max(old.size(), fresh.size()))
        return false;
    const auto r = static_cast<size_t>(DispatchOperandAt());
    for (size_t k = 0; k < img.size(); ++k) {
        if (k >= r && k < r + 4)
            continue;
        if (!(k < old.size() && img[k] == old[k]) && !(k < fresh.size() && img[k] == fresh[k]))
            return false;
    }
    return true;
}

// True when `img` holds `block` whole at `at`.
bool HoldsAt(const Bytes& img, size_t at, const Bytes& block) {
    return img.size() >= at + block.size() &&
           std::equal(block.begin(), block.end(), img.begin() + static_cast<ptrdiff_t>(at));
}

// True when `img` from `from` to `to` equals `want` there, the dispatch operand left out.
bool SameOutsideOperand(const Bytes& img, const Bytes& want, size_t from, size_t to) {
    const auto r = static_cast<size_t>(DispatchOperandAt());
    if (img.size() < to || want.size() < to)
        return false;
    for (size_t k = from; k < to; ++k) {
        if ((k < r || k >= r + 4) && img[k] != want[k])
            return false;
    }
    return true;
}

// The bytes that an in-place splice's shadow copy left past the image's end (the file is cut
// back to it last): a part of the appended program it wrote there. Removes them from `img`;
// false when they are anything else.
bool TakeShadowTail(Bytes& img, size_t end) {
    if (img.size() <= end)
        return true;
    const Bytes shadow = AppendedBlock(static_cast<int32_t>(end));
    const size_t tail = img.size() - end;
    const bool ok = tail <= shadow.size() && std::equal(img.begin() + static_cast<ptrdiff_t>(end),
                                                        img.end(), shadow.begin());
    img.resize(end);
    return ok;
}

void CheckMainImage(const CardCheck& check, const Snapshot& now, bool interrupted,
                    std::vector<std::string>& out) {
    const Bytes& old = check.before.at(kMain);
    const Bytes& fresh = check.after.at(kMain);
    const Bytes* found = Find(now, kMain);
    if (!found) {
        out.push_back("STARTUP.BIN is gone");
        return;
    }
    Bytes img = *found;
    // In place, the new program is appended as a shadow copy first: an interrupted splice
    // may leave the file longer than at its end.
    if (interrupted && !check.scenario.appends && !TakeShadowTail(img, fresh.size()))
        out.push_back("STARTUP.BIN ends in bytes that are not the shadow copy (" + Describe(found) +
                      ")");
    if (img != old && img != fresh) {
        if (!interrupted)
            out.push_back("STARTUP.BIN is neither the old nor the new image (" + Describe(found) +
                          ")");
        else if (!HasBackupOf(now, old))
            out.push_back("STARTUP.BIN is torn and no backup holds the old image");
        else if (!OldOrNewByteForByte(img, old, fresh))
            out.push_back("STARTUP.BIN holds bytes that are neither old nor new");
    }
    if (found->size() < static_cast<size_t>(DispatchOperandAt()) + 4) {
        out.push_back("STARTUP.BIN lost its dispatch code");
        return;
    }
    // The operand names the old program, whole old or whole new from its address to the old
    // image's end (an in-place splice writes there while the operand names its shadow copy),
    // or the whole appended program at the old end (an append, or the shadow copy).
    const int32_t operand = testing::GetLe32(*found, DispatchOperandAt());
    const auto at = static_cast<size_t>(OldProgramAt());
    const int32_t end = static_cast<int32_t>(old.size());
    if (operand == OldProgramAt()) {
        if (!SameOutsideOperand(*found, old, at, old.size()) &&
            !SameOutsideOperand(*found, fresh, at, old.size()))
            out.push_back(
                "the dispatch operand names the old program's place, which is neither "
                "the old program nor the new one");
        return;
    }
    if (operand != end || !HoldsAt(*found, old.size(), AppendedBlock(end)))
        out.push_back("the dispatch operand names " + std::to_string(operand) +
                      ", neither the old program nor a complete new one");
}

// True when `bytes` are the whole old content of a file named `name` (in any folder).
bool IsOldContentOf(const Snapshot& before, const std::string& name, const Bytes& bytes) {
    for (const auto& [rel, old] : before) {
        const size_t slash = rel.rfind('/');
        if (rel.substr(slash == std::string::npos ? 0 : slash + 1) == name && old == bytes)
            return true;
    }
    return false;
}

// Every kept copy (YYYYMMDD-HHMMSS-mmmZ-tag-NAME) that was there before is unchanged; a new
// one is a whole copy of the old file it copies; its note (YYYYMMDD-HHMMSS-mmmZ-tag.from) is
// one line.
void CheckBackups(const Snapshot& now, const Snapshot& before, bool interrupted,
                  std::vector<std::string>& out) {
    for (const auto& [rel, bytes] : now) {
        if (rel.rfind(kBackups, 0) != 0)
            continue;
        const std::string name = rel.substr(kBackups.size());
        if (const Bytes* was = Find(before, rel)) {
            if (*was != bytes)
                out.push_back("the kept copy " + rel + " changed");
        } else if (IsTemporaryName(rel)) {
            if (!interrupted)
                out.push_back(rel + " was left behind");
        } else if (IsKeptCopyNoteName(name)) {
            if (bytes.empty() || bytes.back() != '\n' ||
                std::count(bytes.begin(), bytes.end(), '\n') != 1)
                out.push_back(rel + " is not a whole note of a kept copy");
        } else if (const std::optional<std::string> copied = CopiedFileName(name);
                   !copied || !IsOldContentOf(before, *copied, bytes)) {
            out.push_back(rel + " is not a whole copy of the old file it names");
        }
    }
}

}  // namespace

Snapshot TakeSnapshot(const std::string& root) {
    Snapshot snap;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string path = it->path().string();
        std::string rel = path.substr(root.size() + 1);
        Bytes bytes;
        try {
            bytes = testing::ReadBytes(path);
        } catch (const std::exception&) {
            continue;
        }
        if (rel == kIni) {
            std::string text(bytes.begin(), bytes.end());
            for (size_t at; (at = text.find(root)) != std::string::npos;)
                text.replace(at, root.size(), "@");
            bytes.assign(text.begin(), text.end());
        }
        snap[rel] = std::move(bytes);
    }
    return snap;
}

std::map<std::string, std::string> SettingsKeys(const Bytes& bytes) {
    std::map<std::string, std::string> keys;
    const std::string text(bytes.begin(), bytes.end());
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (size_t eq = line.find('='); eq != std::string::npos) {
            keys[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return keys;
}

bool IsTemporaryName(const std::string& path) {
    bool temporary = false;
    TargetOfTemporary(path, &temporary);
    return temporary;
}

Bytes AppendedBlock(int32_t end) {
    const Bytes song = SongProgram();
    Bytes block = {0x81};
    const Bytes start = testing::Le32Bytes(end + 9);
    const Bytes room = testing::Le32Bytes(static_cast<int32_t>(song.size()) + 256);
    block.insert(block.end(), start.begin(), start.end());
    block.insert(block.end(), room.begin(), room.end());
    Bytes moved = song;
    testing::PutLe32(moved, 1, testing::GetLe32(song, 1) + end + 9);  // its one jump
    block.insert(block.end(), moved.begin(), moved.end());
    block.insert(block.end(), 256, 0);
    return block;
}

std::vector<std::string> CheckCard(const CardCheck& check, const std::string& root,
                                   bool interrupted) {
    std::vector<std::string> out;
    const Snapshot now = TakeSnapshot(root);
    std::set<std::string> names;
    for (const Snapshot* s : {&check.before, &check.after, &now}) {
        for (const auto& entry : *s)
            names.insert(entry.first);
    }
    for (const std::string& rel : names) {
        if (rel == kIni || rel == kMain || rel.rfind(kBackups, 0) == 0)
            continue;
        const Bytes* was = Find(check.before, rel);
        const Bytes* fresh = Find(check.after, rel);
        const Bytes* is = Find(now, rel);
        if (IsTemporaryName(rel)) {
            if (!interrupted)
                out.push_back(rel + " was left behind");
            continue;
        }
        if (!Same(is, was) && !Same(is, fresh))
            out.push_back(rel + " is neither the old file (" + Describe(was) +
                          ") nor the new one (" + Describe(fresh) + "): " + Describe(is));
    }
    CheckSettings(check, now, out);
    if (check.scenario.splice)
        CheckMainImage(check, now, interrupted, out);
    CheckBackups(now, check.before, interrupted, out);
    return out;
}

std::vector<std::string> CheckRerun(const CardCheck& check, const std::string& root) {
    std::vector<std::string> out;
    const Snapshot now = TakeSnapshot(root);
    for (const auto& [rel, bytes] : now) {
        if (IsTemporaryName(rel))
            out.push_back("after the next run " + rel + " is still there");
    }
    for (const auto& [rel, bytes] : check.after) {
        if (rel.rfind(kBackups, 0) == 0 || (rel == kMain && check.scenario.splice))
            continue;
        const Bytes* is = Find(now, rel);
        if (rel == kIni) {
            if (!is || SettingsKeys(*is) != SettingsKeys(bytes))
                out.push_back("after the next run Utaba.ini is not the new one");
        } else if (!is || *is != bytes) {
            out.push_back("after the next run " + rel + " is not the new file (" + Describe(is) +
                          ")");
        }
    }
    if (!check.scenario.splice)
        return out;
    const Bytes* img = Find(now, kMain);
    const Bytes& old = check.before.at(kMain);
    const Bytes& fresh = check.after.at(kMain);
    const int32_t operand = img && img->size() >= static_cast<size_t>(DispatchOperandAt()) + 4
                                ? testing::GetLe32(*img, DispatchOperandAt())
                                : -1;
    bool whole = false;
    if (check.scenario.appends) {
        // Appended once more behind whatever the interrupted run left: the operand names a
        // complete program, and the old image is kept in front of it.
        const Bytes block = AppendedBlock(operand);
        whole = operand >= static_cast<int32_t>(old.size()) &&
                img->size() == static_cast<size_t>(operand) + block.size() &&
                HoldsAt(*img, static_cast<size_t>(operand), block) &&
                SameOutsideOperand(*img, old, 0, old.size());
    } else if (operand == OldProgramAt()) {
        // Written in place once more; the part of the shadow copy that the interrupted run
        // left past the end stays (the next run keeps the file's length).
        Bytes cut = *img;
        whole = TakeShadowTail(cut, fresh.size()) && cut == fresh;
    } else if (operand == static_cast<int32_t>(fresh.size())) {
        // The interrupted run left the operand on its shadow copy: the next run writes the
        // program in place there, and the word keeps starting that whole new program.
        const Bytes block = AppendedBlock(operand);
        whole = img->size() == fresh.size() + block.size() && HoldsAt(*img, fresh.size(), block) &&
                OldOrNewByteForByte(
                    Bytes(img->begin(), img->begin() + static_cast<ptrdiff_t>(fresh.size())), old,
                    fresh);
    }
    if (!whole)
        out.push_back("after the next run STARTUP.BIN does not start a complete new program");
    return out;
}

}  // namespace utaba::faults
