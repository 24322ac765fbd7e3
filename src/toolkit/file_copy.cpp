#include "toolkit/file_copy.h"

#include <vector>

#include "toolkit/file.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// The temporary name beside `to`: "~" and `to`'s name, with a suffix of our own.
std::string TemporaryNameFor(const std::string& to) {
    return FolderWithSeparator(to) + "~" + FileNameOf(to) + ".utaba-copy";
}

bool CopyBytes(const std::string& from, const std::string& temp) {
    CFile in;
    if (!in.Open(from, CFile::Mode::Read))
        return false;
    CFile out;
    if (!out.Open(temp, CFile::Mode::Create))
        return false;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        size_t n = in.Read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        out.Write(buffer.data(), n);
    }
    in.Close();
    out.Close();
    return true;
}

}  // namespace

CopyOutcome CopyFileSafely(const std::string& from, const std::string& to) {
    if (IsSameFile(from, to))
        return CopyOutcome::SameFile;
    const std::string temp = TemporaryNameFor(to);
    bool copied = false;
    try {
        copied = CopyBytes(from, temp);
    } catch (const FileError&) {
        copied = false;
    }
    if (copied && RenameFile(temp, to))
        return CopyOutcome::Copied;
    RemoveFile(temp);
    return CopyOutcome::Failed;
}

}  // namespace utaba
