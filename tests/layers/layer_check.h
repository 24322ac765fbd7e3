// The layer check: every include of a source tree against the table of layers
// (cmake/layers.cmake), which says for each layer (a folder of src/, with its subfolders) the
// layers it may include besides itself. A file whose include names a header of any other layer
// breaks the rule, as does a source file in a folder that is no layer of the table.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace utaba::layers {

struct Layer {
    std::string folder;             // "toolkit", "platform/qt"
    std::vector<std::string> uses;  // the layers it may include besides itself
};

// Reads the table's text, one layer a line: "<layer>: <layer it may use>...". Empty lines and
// lines starting with '#' are skipped. Nothing when a line is malformed, a layer is named twice
// or a layer uses one that the table does not name.
std::optional<std::vector<Layer>> ParseTable(std::string_view text);

struct Include {
    int line = 0;      // 1-based, of the '#'
    std::string name;  // as written between the quotes or the angle brackets
    bool angled = false;
};

// The #include directives of a C or C++ text, in order, as the preprocessor sees them: not inside
// comments, string or character literals (raw strings included); spliced lines and comments
// between '#' and the header name are understood. An include whose header is a macro is not
// returned (it cannot be checked).
std::vector<Include> FindIncludes(std::string_view text);

struct Violation {
    std::string file;  // relative to the tree, with '/'
    int line = 0;
    std::string message;  // what is wrong, for a person
};

// Checks every C, C++ and resource file under `root` (the folder that is the include root, src/)
// against `table`. A quoted include is looked for beside its file first, then from the root; an
// include that names no layer of the table (a system or library header) is not the check's
// business. The violations come sorted by file and line.
std::vector<Violation> CheckTree(const std::filesystem::path& root,
                                 const std::vector<Layer>& table);

}  // namespace utaba::layers
