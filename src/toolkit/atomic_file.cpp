/*
 * Builds new content in a uniquely named file beside the target and renames it over the target.
 * The order is Begin or BeginNew, writes through File(), then a commit, which runs Prepare itself
 * if the caller has not. newPath_ is set only while a new file waits to be renamed or removed, and
 * Discard relies on that. A file that cannot be created or fails its read-back is returned as a
 * FileResult, while flush and rename errors are thrown by Fail under the target's path.
 */
#include "toolkit/atomic_file.h"

#include <atomic>
#include <string_view>

#include "toolkit/read_back.h"
#include "toolkit/text.h"

#ifdef _WIN32
#include "toolkit/win32/win32_api.h"
#else
#include <unistd.h>
#endif

namespace utaba {
namespace {

constexpr const char* kNewFileSuffix = ".utaba-tmp";

unsigned long ProcessId() {
#ifdef _WIN32
    return ::GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

std::string Hex(unsigned long value) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The loop runs at least once, so 0 gives "0" and not an empty text, which IsReplacementOf
    // would reject; 26 gives "1a".
    do {
        out.insert(out.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value);
    return out;
}

// "~SONG_DATA.BIN.<pid>-<n>.utaba-tmp" beside the target: the "~" keeps it apart from the
// robot's own names, the process number and a counter make it unique.
std::string NewFileName(const std::string& targetName) {
    static std::atomic<unsigned long> counter{0};
    return "~" + targetName + "." + Hex(ProcessId()) + "-" + Hex(++counter) + kNewFileSuffix;
}

// Removes new files of ours for `targetName` that are still in `folder`: a run that was
// killed between creating and renaming one left it there.
void RemoveStaleNewFiles(const std::string& folder, const std::string& targetName) {
    for (const std::string& name : ListFolder(folder)) {
        if (IsReplacementOf(name, targetName))
            RemoveFile(folder + name);
    }
}

}  // namespace

bool IsReplacementOf(const std::string& name, const std::string& targetName) {
    const std::string prefix = "~" + targetName + ".";
    const std::string suffix = kNewFileSuffix;
    // The length test comes first: it leaves at least one character between prefix and suffix, so
    // the two cannot overlap and the subtraction below cannot wrap.
    if (name.size() <= prefix.size() + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    // Between them only "<process>-<counter>" in hex digits, so that the new file of
    // "SONG07.wav" is never taken for one of "SONG07".
    const std::string_view middle =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t dash = middle.find('-');
    const auto hex = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    // For target "SONG07", the name "~SONG07.wav.1a-1.utaba-tmp" leaves "wav.1a-1"; "wav.1a" is
    // not all hex digits, so it is refused. A second dash fails the same way.
    return dash != std::string_view::npos && hex(middle.substr(0, dash)) &&
           hex(middle.substr(dash + 1));
}

CReplacement::~CReplacement() {
    if (!committed_)
        Discard();
}

void CReplacement::Discard() {
    if (newPath_.empty())
        return;
    // A close error no longer matters, since the file is removed next, and it must not escape,
    // because the destructor calls this too.
    try {
        file_.Close();
    } catch (const FileError&) {
    }
    RemoveFile(newPath_);
    newPath_.clear();
}

FileResult CReplacement::Begin(const std::string& target) {
    target_ = target;
    std::string whyOther;
    switch (KindOfPath(target, &whyOther)) {
        case PathKind::Missing:
        case PathKind::Regular:
            break;
        case PathKind::Link:
            if (auto resolved = ResolveLink(target);
                resolved && KindOfPath(*resolved) == PathKind::Regular) {
                // From here on the file behind the link is the target, so the rename replaces that
                // file and the link stays in place.
                target_ = *resolved;
                break;
            }
            return FileFailed(FileErrorKind::BadPath, "a link that leads to no file");
        case PathKind::Other:
            return FileFailed(FileErrorKind::AccessDenied, whyOther);
    }
    // Uses target_ and not the argument, because a followed link may lead to another folder, and
    // the new file must lie beside the real one.
    RemoveStaleNewFiles(FolderWithSeparator(target_), FileNameOf(target_));
    return CreateNewFile();
}

FileResult CReplacement::BeginNew(const std::string& target) {
    target_ = target;
    return CreateNewFile();
}

FileResult CReplacement::CreateNewFile() {
    const std::string folder = FolderWithSeparator(target_);
    const std::string name = FileNameOf(target_);
    // A name that exists already (left by another run of the same number) is skipped.
    FileResult opened;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string candidate = folder + NewFileName(name);
        opened = file_.Open(candidate, CFile::Mode::CreateNew);
        if (opened) {
            newPath_ = candidate;
            return opened;
        }
        // The open failed although nothing has that name, so another name would not help.
        // Otherwise the next attempt gets a fresh counter value, up to 16 in all.
        if (KindOfPath(candidate) == PathKind::Missing)
            break;  // not a clash of names: the folder refuses new files
    }
    return opened;
}

void CReplacement::Fail(const FileError& error) {
    // The new file goes first, while target_ is left alone, as the error below still needs it.
    Discard();
    throw FileError(error.kind, target_, error.reason);
}

FileResult CReplacement::Prepare() {
    if (prepared_)
        return {};
    try {
        // The caller may have closed the file to let something else write it by name; it is opened
        // again without being created, so that it can be flushed.
        if (!file_.IsOpen()) {
            if (FileResult opened = file_.Open(newPath_, CFile::Mode::WriteExisting); !opened)
                throw FileError(opened, newPath_);
        }
        file_.Flush();
        file_.Close();
        // Runs after the close and before the rename, so bad content never reaches the target. The
        // failure is returned, not thrown.
        if (readBack_ && !readBack_(newPath_)) {
            Discard();
            return FileFailed(FileErrorKind::HardIO, kNotKeptReason);
        }
    } catch (const FileError& e) {
        Fail(e);
    }
    prepared_ = true;
    return {};
}

FileResult CReplacement::Commit() {
    if (FileResult renamed = CommitLeavingFolderUnflushed(); !renamed)
        return renamed;
    // The rename has already happened, so an error here leaves the new content in place under the
    // target's name.
    FlushFolder(FolderOf(target_), target_);
    return {};
}

FileResult CReplacement::CommitLeavingFolderUnflushed() {
    if (FileResult prepared = Prepare(); !prepared)
        return prepared;
    if (FileResult renamed = RenameFile(newPath_, target_); !renamed)
        Fail(FileError(renamed, target_));
    // Together with the cleared path, this keeps the destructor from removing anything after the
    // rename.
    committed_ = true;
    newPath_.clear();
    return {};
}

FileResult ReplaceFileContents(const std::string& path, std::span<const uint8_t> bytes) {
    CReplacement replacement;
    if (FileResult begun = replacement.Begin(path); !begun)
        return begun;
    try {
        replacement.File().Write(bytes.data(), bytes.size());
    } catch (const FileError& e) {
        replacement.Fail(e);
    }
    // The check holds references to this function's arguments, which is enough because Commit runs
    // it before the function returns.
    replacement.SetReadBack([&](const std::string& written) { return FileHolds(written, bytes); });
    return replacement.Commit();
}

}  // namespace utaba
