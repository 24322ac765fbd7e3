// utaba-card's output as the tests read it: a text taken apart at its line feeds. (A message's
// line is utaba-card's own cli::MessageText.)
#pragma once

#include <string>
#include <vector>

namespace utaba::testing {

// The lines of `text`, without their line feeds (a last line without one counts too).
std::vector<std::string> Lines(const std::string& text);

}  // namespace utaba::testing
