// The system's error texts on POSIX.
#include <cstring>

#include "toolkit/failure_reason.h"

namespace utaba {

std::string SystemErrorText(int code) {
    char buffer[256];
    // The GNU strerror_r returns the text, which need not be in `buffer`.
    return ::strerror_r(code, buffer, sizeof buffer);
}

}  // namespace utaba
