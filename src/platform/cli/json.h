// A small writer of JSON text: one value built up in order, with two-space indentation. Texts
// are UTF-8; a byte that does not belong to a valid UTF-8 character is written as U+FFFD, so
// the output is valid UTF-8 whatever a file name holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace utaba::cli {

class JsonWriter {
  public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The key of the next member of the object being written.
    JsonWriter& Key(std::string_view key);
    JsonWriter& String(std::string_view text);
    JsonWriter& Number(int64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    // The text written so far, with a final line end once the outermost value is closed.
    const std::string& Text() const { return text_; }

  private:
    void BeforeValue();
    void NewLine();

    std::string text_;
    struct Level {
        bool object;
        bool empty = true;
    };
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

// `text` as a JSON string literal, quotes included.
std::string JsonQuoted(std::string_view text);

}  // namespace utaba::cli
