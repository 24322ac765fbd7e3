// utaba-card's lines as the tests expect them: a message of the table on one line, and a text
// taken apart at its line feeds.
#pragma once

#include <string>
#include <vector>

namespace utaba::testing {

// The line that utaba-card prints for message `id`: its text with its own line breaks joined
// and "%1", "%2" replaced.
std::string MessageLineOf(int id, const std::string& arg1 = {}, const std::string& arg2 = {});

// The lines of `text`, without their line feeds (a last line without one counts too).
std::vector<std::string> Lines(const std::string& text);

}  // namespace utaba::testing
