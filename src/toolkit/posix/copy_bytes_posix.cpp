// The copy step of CopyFileSafely on POSIX systems: read and written through the file class in
// pieces of 1 MB, so every step goes through the fault seam.
#include <vector>

#include "toolkit/file.h"
#include "toolkit/file_copy.h"

namespace utaba::detail {

bool CopyToTemporary(const std::string& from, const std::string& temp) {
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

}  // namespace utaba::detail
