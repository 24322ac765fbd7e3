/*
 * Builds JSON text by appending to one string, in the order of the calls. Objects and arrays push
 * a level on a stack, whose depth gives the indentation and whose top entry tells whether a comma
 * is due. Each value and key first goes through BeforeValue, which places that comma and the line
 * break. Key then sets a flag so that the value after it stays on the same line. Keys and strings
 * share JsonQuoted, which checks and escapes the bytes.
 */
#include "platform/cli/json.h"

#include <cstdio>

namespace utaba::cli {
namespace {

// The length of the valid UTF-8 character at `text[pos]`, or 0 when the bytes there are not one
// (overlong forms, surrogates and values above U+10FFFF included).
size_t Utf8Length(std::string_view text, size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80)
        return 1;
    size_t length;
    uint32_t min;
    uint32_t value;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, min = 0x80, value = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, min = 0x800, value = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, value = b0 & 0x07;
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[pos + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (b & 0x3F);
    }
    // The smallest value for each length catches overlong forms: C0 AF decodes to 0x2F, below
    // 0x80, and is refused.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::string JsonQuoted(std::string_view text) {
    std::string out = "\"";
    for (size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        const size_t length = Utf8Length(text, pos);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            // Skipping one byte, not the whole failed sequence, lets a valid character right after
            // a stray lead byte survive.
            ++pos;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(pos, length));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
        pos += length;
    }
    return out + "\"";
}

void JsonWriter::NewLine() {
    text_ += '\n';
    text_.append(levels_.size() * 2, ' ');
}

// After a key there is nothing to add, because Key has already made its own call here for the
// comma and line break.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!levels_.empty()) {
        if (!levels_.back().empty)
            text_ += ',';
        levels_.back().empty = false;
        NewLine();
    }
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    text_ += '{';
    levels_.push_back({true});
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    // Needs an open level, as back() on an empty vector is undefined. The flag is read before the
    // pop, and NewLine runs after it, so the brace lines up with the outer level; an empty object
    // stays "{}".
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty)
        NewLine();
    text_ += '}';
    if (levels_.empty())
        text_ += '\n';
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    text_ += '[';
    levels_.push_back({false});
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty)
        NewLine();
    text_ += ']';
    if (levels_.empty())
        text_ += '\n';
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    BeforeValue();
    text_ += JsonQuoted(key) + ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    BeforeValue();
    text_ += JsonQuoted(text);
    return *this;
}

JsonWriter& JsonWriter::Number(int64_t value) {
    BeforeValue();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    text_ += "null";
    return *this;
}

}  // namespace utaba::cli
