/*
 * Turns message texts and printed output into single lines that can be compared.
 */
#include "support/card_tool_lines.h"

#include "res/messages.h"

namespace utaba::testing {

std::string MessageLineOf(int id, const std::string& arg1, const std::string& arg2) {
    std::string joined;
    for (char c : res::LoadText(id)) {
        // Breaks are dropped before the arguments go in, so a line feed inside an argument would
        // stay.
        if (c != '\n')
            joined += c;
    }
    return res::FormatText(joined, arg1, arg2);
}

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
