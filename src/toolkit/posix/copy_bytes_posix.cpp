// The copy step of CopyFileSafely on POSIX systems: the kernel copies the bytes
// (copy_file_range) where the file systems allow it; otherwise they pass through the file class
// in pieces of 1 MB. Either way every piece goes through the fault seam.
#include "toolkit/atomic_file.h"
#include "toolkit/file.h"
#include "toolkit/file_copy.h"

namespace utaba::detail {

FileResult CopyInto(const std::string& from, CReplacement& out) {
    CFile in;
    if (FileResult opened = in.Open(from, CFile::Mode::Read); !opened)
        return opened;
    out.File().CopyFrom(in);
    in.Close();
    return {};
}

}  // namespace utaba::detail
