#include "recognition/word_list.h"

#include "toolkit/file.h"
#include "toolkit/numbers.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// Hands out the file's lines as a text-mode reader with a 256-byte buffer does: CR LF counts as
// one line end "\n", and a piece ends after its line end or after 255 bytes.
class PieceReader {
  public:
    explicit PieceReader(const WordSource& read) : read_(read) {}

    // The next piece; false at the end of the file.
    bool Next(std::string& piece) {
        piece.clear();
        while (piece.size() < kWordLinePiece) {
            int c = Get();
            if (c < 0)
                break;
            if (c == '\r' && Peek() == '\n')
                c = Get();
            piece += static_cast<char>(c);
            if (c == '\n')
                break;
        }
        return !piece.empty();
    }

  private:
    int Get() {
        int c = Peek();
        if (c >= 0)
            ++pos_;
        return c;
    }
    int Peek() {
        if (pos_ == size_ && !eof_)
            Fill();
        return pos_ < size_ ? static_cast<unsigned char>(buffer_[pos_]) : -1;
    }
    void Fill() {
        size_ = read_(buffer_, sizeof buffer_);
        pos_ = 0;
        eof_ = size_ == 0;
    }

    const WordSource& read_;
    char buffer_[4096];
    size_t size_ = 0;
    size_t pos_ = 0;
    bool eof_ = false;
};

// Position of the next comma at or after `from`, or npos.
size_t NextComma(std::string_view line, size_t from) {
    return from > line.size() ? std::string_view::npos : line.find(',', from);
}

}  // namespace

std::string WordFilePathIn(const std::string& folder) {
    return folder + kPathSeparator + kWordFileName;
}

WordLineResult ParseWordLine(std::string_view line, ParsedWord& word) {
    size_t c1 = NextComma(line, 0);
    if (c1 == std::string_view::npos)
        return WordLineResult::Stop;
    if (c1 != 0 && (DecimalToInt(line) & 32) == 0)
        return WordLineResult::LeftOut;
    size_t c2 = NextComma(line, c1 + 1);
    if (c2 == std::string_view::npos)
        return WordLineResult::Stop;
    word.text = std::string(line.substr(c1 + 1, c2 - c1 - 1));
    size_t c3 = NextComma(line, c2 + 1);
    size_t c4 = c3 == std::string_view::npos ? c3 : NextComma(line, c3 + 1);
    if (c4 == std::string_view::npos)
        return WordLineResult::Stop;
    const auto bits = static_cast<uint32_t>(DecimalToInt(line.substr(c4 + 1)));
    word.number = static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFFu));
    size_t c5 = NextComma(line, c4 + 1);
    size_t c6 = c5 == std::string_view::npos ? c5 : NextComma(line, c5 + 1);
    if (c6 == std::string_view::npos)
        return WordLineResult::Stop;
    if (c6 + 1 < line.size() && line[c6 + 1] == ',')
        return WordLineResult::LeftOut;
    return WordLineResult::Taken;
}

int32_t ReadWordList(const WordSource& read, RecognitionWord* words, int32_t capacity) {
    PieceReader reader(read);
    std::string piece;
    reader.Next(piece);  // the header
    ParsedWord word;
    int32_t count = 0;
    while (count < capacity && reader.Next(piece)) {
        WordLineResult result = ParseWordLine(piece, word);
        if (result == WordLineResult::Stop)
            break;
        if (result == WordLineResult::LeftOut)
            continue;
        words[count] = {Cp932ToUtf8(word.text), word.number};
        ++count;
    }
    return count;
}

bool LoadRecognitionWords(WordList& list) {
    if (list.Held())
        return true;
    CFile file;
    if (!file.Open(list.wordFile, CFile::Mode::Read))
        return false;
    auto words = std::make_unique<RecognitionWord[]>(kWordCapacity);
    const int32_t count =
        ReadWordList([&file](char* buffer, size_t size) { return file.Read(buffer, size); },
                     words.get(), kWordCapacity);
    file.Close();
    list.words = std::move(words);
    list.wordCount = count;
    return true;
}

int32_t LastWordNumbered(const WordList& list, int32_t number) {
    int32_t found = -1;
    for (int32_t i = 0; list.Held() && i < list.wordCount; ++i) {
        if (list.words[i].number == number)
            found = i;
    }
    return found;
}

}  // namespace utaba
