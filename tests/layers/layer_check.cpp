#include "layers/layer_check.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace utaba::layers {
namespace {

namespace fs = std::filesystem;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

bool IsIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Reads a C or C++ text one character at a time as the preprocessor does: line splices
// (backslash, newline) vanish, and the line number of each character is known.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) { SkipSplices(); }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    // The character after the next one, splices skipped.
    char PeekSecond() const {
        size_t at = pos_ + 1;
        while (at < text_.size() && text_[at] == '\\' && SpliceLength(at) > 0)
            at += SpliceLength(at);
        return at < text_.size() ? text_[at] : '\0';
    }
    int line() const { return line_; }

    char Next() {
        const char c = text_[pos_++];
        if (c == '\n')
            ++line_;
        SkipSplices();
        return c;
    }

  private:
    // The length of a line splice at `at` (backslash, spaces a compiler forgives, newline), or 0.
    size_t SpliceLength(size_t at) const {
        size_t end = at + 1;
        while (end < text_.size() && IsSpace(text_[end]))
            ++end;
        return end < text_.size() && text_[end] == '\n' ? end + 1 - at : 0;
    }
    void SkipSplices() {
        while (pos_ < text_.size() && text_[pos_] == '\\') {
            const size_t length = SpliceLength(pos_);
            if (length == 0)
                return;
            pos_ += length;
            ++line_;
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
};

// Skips a comment whose "/" has been read and whose second character is next.
void SkipComment(Reader& in) {
    if (in.Next() == '/') {
        while (!in.AtEnd() && in.Peek() != '\n')
            in.Next();
        return;
    }
    char previous = '\0';
    while (!in.AtEnd()) {
        const char c = in.Next();
        if (previous == '*' && c == '/')
            return;
        previous = c;
    }
}

// Skips spaces and comments on the current line.
void SkipBlanks(Reader& in) {
    for (;;) {
        if (IsSpace(in.Peek())) {
            in.Next();
        } else if (in.Peek() == '/' && (in.PeekSecond() == '/' || in.PeekSecond() == '*')) {
            in.Next();
            SkipComment(in);
        } else {
            return;
        }
    }
}

// Skips a string or character literal whose opening quote is next.
void SkipQuoted(Reader& in) {
    const char quote = in.Next();
    while (!in.AtEnd() && in.Peek() != '\n') {
        const char c = in.Next();
        if (c == '\\' && !in.AtEnd())
            in.Next();
        else if (c == quote)
            return;
    }
}

// Skips a raw string literal whose opening quote is next: R"delimiter( ... )delimiter".
void SkipRawString(Reader& in) {
    in.Next();
    std::string delimiter;
    while (!in.AtEnd() && in.Peek() != '(' && in.Peek() != '\n' && delimiter.size() <= 16)
        delimiter += in.Next();
    const std::string end = ")" + delimiter + "\"";
    std::string tail;
    while (!in.AtEnd()) {
        tail += in.Next();
        if (tail.size() > end.size())
            tail.erase(0, 1);
        if (tail == end)
            return;
    }
}

std::string ReadIdentifier(Reader& in) {
    std::string word;
    while (IsIdentifierChar(in.Peek()))
        word += in.Next();
    return word;
}

// Reads a directive whose '#' has been read; an include is added to `out`.
void ReadDirective(Reader& in, int line, std::vector<Include>& out) {
    SkipBlanks(in);
    const std::string name = ReadIdentifier(in);
    if (name != "include" && name != "include_next" && name != "import")
        return;
    SkipBlanks(in);
    const char open = in.Peek();
    if (open != '"' && open != '<')
        return;  // a macro: not checked
    const char close = open == '"' ? '"' : '>';
    in.Next();
    std::string header;
    while (!in.AtEnd() && in.Peek() != close && in.Peek() != '\n')
        header += in.Next();
    if (in.Peek() == close) {
        in.Next();
        out.push_back({line, header, open == '<'});
    }
}

// The layer that `path` (relative to the root, with '/') belongs to: the table's deepest folder
// that holds it.
const Layer* LayerOf(const std::string& path, const std::vector<Layer>& table) {
    const Layer* found = nullptr;
    for (const Layer& layer : table) {
        if (path.size() > layer.folder.size() &&
            path.compare(0, layer.folder.size(), layer.folder) == 0 &&
            path[layer.folder.size()] == '/' &&
            (!found || layer.folder.size() > found->folder.size()))
            found = &layer;
    }
    return found;
}

bool IsChecked(const fs::path& file) {
    static const std::set<std::string> extensions = {".h", ".hpp", ".c", ".cc", ".cpp", ".rc"};
    return extensions.count(file.extension().string()) > 0;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The path, relative to the root, that the include names when it is a file of the tree (or would
// be one), or nothing when it names no file under the root.
std::optional<std::string> Resolve(const fs::path& root, const fs::path& file,
                                   const Include& include) {
    fs::path target;
    const fs::path beside = (file.parent_path() / include.name).lexically_normal();
    if (!include.angled && fs::exists(beside))
        target = beside;
    else
        target = (root / include.name).lexically_normal();
    const fs::path relative = target.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    return relative.generic_string();
}

// "res, toolkit and its own", or "only its own" for a layer that may use no other.
std::string Allowed(const std::vector<std::string>& uses) {
    std::string text;
    for (const std::string& used : uses)
        text += used + ", ";
    return text.empty() ? "only its own" : text.substr(0, text.size() - 2) + " and its own";
}

}  // namespace

std::optional<std::vector<Layer>> ParseTable(std::string_view text) {
    std::vector<Layer> table;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        if (Words(line).empty() || line[line.find_first_not_of(" \t")] == '#')
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return std::nullopt;
        const std::vector<std::string> name = Words(std::string_view(line).substr(0, colon));
        if (name.size() != 1)
            return std::nullopt;
        table.push_back({name[0], Words(std::string_view(line).substr(colon + 1))});
    }
    std::set<std::string> names;
    for (const Layer& layer : table) {
        if (!names.insert(layer.folder).second)
            return std::nullopt;
    }
    for (const Layer& layer : table) {
        for (const std::string& used : layer.uses) {
            if (!names.count(used))
                return std::nullopt;
        }
    }
    return table;
}

std::vector<Include> FindIncludes(std::string_view text) {
    std::vector<Include> includes;
    Reader in(text);
    bool lineStart = true;  // only blanks and comments so far on this line
    while (!in.AtEnd()) {
        const char c = in.Peek();
        if (c == '\n') {
            in.Next();
            lineStart = true;
        } else if (IsSpace(c)) {
            in.Next();
        } else if (c == '/' && (in.PeekSecond() == '/' || in.PeekSecond() == '*')) {
            in.Next();
            SkipComment(in);
        } else if (c == '#' && lineStart) {
            const int line = in.line();
            in.Next();
            lineStart = false;
            ReadDirective(in, line, includes);
        } else if (c == '"' || c == '\'') {
            lineStart = false;
            SkipQuoted(in);
        } else if (IsDigit(c) || (c == '.' && IsDigit(in.PeekSecond()))) {
            // A number, whose digit separators (1'000) are no character literals.
            lineStart = false;
            while (IsIdentifierChar(in.Peek()) || in.Peek() == '.' ||
                   (in.Peek() == '\'' && IsIdentifierChar(in.PeekSecond())))
                in.Next();
        } else if (IsIdentifierChar(c)) {
            lineStart = false;
            const std::string word = ReadIdentifier(in);
            const bool raw =
                word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R";
            if (raw && in.Peek() == '"')
                SkipRawString(in);
        } else {
            lineStart = false;
            in.Next();
        }
    }
    return includes;
}

std::vector<Violation> CheckTree(const fs::path& root, const std::vector<Layer>& table) {
    std::vector<Violation> violations;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && IsChecked(entry.path()))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = file.lexically_relative(root).generic_string();
        const Layer* layer = LayerOf(name, table);
        if (!layer) {
            violations.push_back(
                {name, 1, "the file is in no layer of the table (cmake/layers.cmake)"});
            continue;
        }
        for (const Include& include : FindIncludes(ReadFile(file))) {
            const std::optional<std::string> target = Resolve(root, file, include);
            const Layer* used = target ? LayerOf(*target, table) : nullptr;
            if (!used || used == layer ||
                std::count(layer->uses.begin(), layer->uses.end(), used->folder))
                continue;
            violations.push_back({name, include.line,
                                  layer->folder + " includes \"" + include.name + "\" of " +
                                      used->folder + "; it may include " + Allowed(layer->uses) +
                                      " headers"});
        }
    }
    return violations;
}

}  // namespace utaba::layers
