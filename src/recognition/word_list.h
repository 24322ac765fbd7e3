// The recognition word list, read from Ninshiki.csv beside the executable.
//
// The file is text in code page 932, lines ending in CR LF or LF. Line 1 is a header. Every
// further line holds columns separated by commas, without quoting: 1 flags (the line counts only
// when bit 5 is set, or when the column is empty), 2 the word, 3 and 4 ignored, 5 the number, 6
// ignored, 7 (a line whose column 7 is empty and followed by another column is left out).
// Lines are read in pieces of at most 255 bytes, each piece counting as a line of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "recognition/recognition_word.h"
#include "toolkit/file.h"

namespace utaba {

constexpr const char* kWordFileName = "Ninshiki.csv";

// Longest piece of a line that is parsed as one line, its line end included.
constexpr size_t kWordLinePiece = 255;

// The word file in `folder` (the executable's folder): `folder`, a separator, "Ninshiki.csv".
std::string WordFilePathIn(const std::string& folder);

// The word list of a run: none until its file was first read, then held (even when the file
// changes) until it is released.
struct WordList {
    std::string wordFile;                      // the file the list is read from
    std::unique_ptr<RecognitionWord[]> words;  // kWordCapacity entries, or none
    int32_t wordCount = 0;

    bool Held() const { return words != nullptr; }
};

// What one line of the word file gives.
enum class WordLineResult {
    Taken,    // `word` holds the entry
    LeftOut,  // the line is skipped; reading goes on
    Stop,     // a column is missing: the list ends here
};

struct ParsedWord {
    std::string text;  // the word's text as the file holds it (code page 932)
    int16_t number = 0;
};

// Parses one piece of a line (its line end, if any, included).
WordLineResult ParseWordLine(std::string_view line, ParsedWord& word);

// Where the words come from: gives up to `size` bytes into `buffer`, 0 at the end.
using WordSource = std::function<size_t(char* buffer, size_t size)>;

// Reads a word file from `read`: skips the header, then takes the qualifying lines into
// `words` until the end, a line that ends the list, or `capacity` words; converts each word to
// UTF-8. Returns the number of words taken. No line after the one that gave the last word that
// fits is parsed.
int32_t ReadWordList(const WordSource& read, RecognitionWord* words, int32_t capacity);

// Reads list.wordFile into the list unless it is held already. A failure, with its reason, when
// the file cannot be opened: the list then stays none, so the next call tries again. A file
// error after opening throws FileError.
FileResult LoadRecognitionWords(WordList& list);

// The position of the last word whose number equals `number`, or -1 when none does.
int32_t LastWordNumbered(const WordList& list, int32_t number);

// The number of the last word whose text is `text` (UTF-8, compared byte for byte), or nothing
// when no word has it. A word's number need not be a recognition number.
std::optional<int32_t> NumberOfWord(const WordList& list, std::string_view text);

}  // namespace utaba
