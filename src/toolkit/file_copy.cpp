#include "toolkit/file_copy.h"

#include "toolkit/file.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// The temporary name beside `to`: "~" and `to`'s name, with a suffix of our own.
std::string TemporaryNameFor(const std::string& to) {
    return FolderWithSeparator(to) + "~" + FileNameOf(to) + ".utaba-copy";
}

}  // namespace

CopyOutcome CopyFileSafely(const std::string& from, const std::string& to) {
    if (IsSameFile(from, to))
        return CopyOutcome::SameFile;
    const std::string temp = TemporaryNameFor(to);
    bool copied = false;
    try {
        copied = detail::CopyToTemporary(from, temp);
    } catch (const FileError&) {
        copied = false;
    }
    if (copied && RenameFile(temp, to))
        return CopyOutcome::Copied;
    RemoveFile(temp);
    return CopyOutcome::Failed;
}

}  // namespace utaba
