#include "toolkit/settings_store_text.h"

#include "toolkit/settings_store.h"

#include <vector>

#include "toolkit/text.h"

namespace utaba {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
        return s.substr(1, s.size() - 2);
    }
    return s;
}

// One line of the file: its text without the line end, and the line end itself.
struct Line {
    std::string_view text;
    std::string_view end;
};

std::vector<Line> SplitLines(std::string_view content) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        size_t stop = nl == std::string_view::npos ? content.size() : nl;
        size_t textEnd = stop;
        // CR belongs to the line end only in front of LF: a lone CR is part of the text.
        if (nl != std::string_view::npos && textEnd > pos && content[textEnd - 1] == '\r')
            --textEnd;
        size_t next = nl == std::string_view::npos ? content.size() : nl + 1;
        lines.push_back(
            {content.substr(pos, textEnd - pos), content.substr(textEnd, next - textEnd)});
        pos = next;
    }
    return lines;
}

// The section name of a "[name]" line, trimmed; nothing for any other line.
std::optional<std::string_view> SectionOf(std::string_view text) {
    std::string_view t = Trim(text);
    if (t.empty() || t.front() != '[')
        return std::nullopt;
    t.remove_prefix(1);
    size_t close = t.find(']');
    if (close != std::string_view::npos)
        t = t.substr(0, close);
    return Trim(t);
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> KeyValueOf(std::string_view text) {
    size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyValue{Trim(text.substr(0, eq)), Unquote(Trim(text.substr(eq + 1)))};
}

// Where a section's lines are: the header line, and the lines up to the next header.
struct SectionRange {
    size_t header;
    size_t end;  // one past the last line of the section
};

std::optional<SectionRange> FindSection(const std::vector<Line>& lines, std::string_view section) {
    std::string_view wanted = Trim(section);
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionOf(lines[i].text);
        if (!name || !EqualsNoCase(*name, wanted))
            continue;
        size_t end = i + 1;
        while (end < lines.size() && !SectionOf(lines[end].text))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<Line>& lines, const SectionRange& range,
                              std::string_view key) {
    std::string_view wanted = Trim(key);
    for (size_t i = range.header + 1; i < range.end; ++i) {
        auto kv = KeyValueOf(lines[i].text);
        if (kv && EqualsNoCase(kv->key, wanted))
            return i;
    }
    return std::nullopt;
}

// Ends the line that `out` stops in, the file's last line, which had no line end. A CR at its end
// is part of its text, so it gets a CR LF of its own: LF alone would turn that CR into the end.
void EndLastLine(std::string& out, std::string_view newline) {
    out += !out.empty() && out.back() == '\r' ? std::string_view("\r\n") : newline;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view content, std::string_view section,
                                            std::string_view key) {
    auto lines = SplitLines(content);
    auto range = FindSection(lines, section);
    if (!range)
        return std::nullopt;
    auto index = FindKey(lines, *range, key);
    if (!index)
        return std::nullopt;
    return std::string(KeyValueOf(lines[*index].text)->value);
}

int32_t ProfileValueToInt(std::string_view value) {
    std::string_view v = value;
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    uint32_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            break;
        n = n * 10u + static_cast<uint32_t>(c - '0');
    }
    if (negative)
        n = 0u - n;
    return static_cast<int32_t>(n);
}

std::string SetProfileValue(std::string_view content, std::string_view section,
                            std::string_view key, std::string_view value) {
    auto lines = SplitLines(content);
    std::string_view newline = "\r\n";
    if (!lines.empty() && lines.front().end == "\n")
        newline = "\n";
    const std::string keyLine = std::string(Trim(key)) + "=" + std::string(value);

    std::string out;
    out.reserve(content.size() + keyLine.size() + section.size() + 8);
    auto emit = [&out](const Line& l) {
        out += l.text;
        out += l.end;
    };
    auto range = FindSection(lines, section);
    if (!range) {
        for (const Line& l : lines)
            emit(l);
        if (!out.empty() && out.back() != '\n')
            EndLastLine(out, newline);
        out += "[" + std::string(Trim(section)) + "]";
        out += newline;
        out += keyLine;
        out += newline;
        return out;
    }
    if (auto index = FindKey(lines, *range, key)) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i != *index) {
                emit(lines[i]);
                continue;
            }
            // The key keeps the spelling that the file gave it.
            out += std::string(KeyValueOf(lines[i].text)->key) + "=" + std::string(value);
            out += lines[i].end.empty() ? newline : lines[i].end;
        }
        return out;
    }
    // A new key goes after the section's last line that is not blank.
    size_t insertAfter = range->header;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        if (!Trim(lines[i].text).empty())
            insertAfter = i;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        emit(lines[i]);
        if (i == insertAfter) {
            if (lines[i].end.empty())
                EndLastLine(out, newline);
            out += keyLine;
            out += newline;
        }
    }
    return out;
}

std::string_view TrimProfileBlanks(std::string_view text) {
    return Trim(text);
}

bool IsWritableProfileValue(const std::string& value) {
    return value.find_first_of("\r\n") == std::string::npos;
}

}  // namespace utaba
