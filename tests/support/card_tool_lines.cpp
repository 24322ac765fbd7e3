#include "support/card_tool_lines.h"

namespace utaba::testing {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        // "a\n\nb\n" gives "a", "" and "b".
        at = end + 1;
    }
    return lines;
}

}  // namespace utaba::testing
