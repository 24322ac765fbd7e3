#include "recognition/word_list.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/song_data.h"
#include "res/messages.h"
#include "res/templates.h"
#include "toolkit/dialog.h"
#include "toolkit/file.h"
#include "toolkit/numbers.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

// Hands out the file's lines as a text-mode reader with a 256-byte buffer does: CR LF counts as
// one line end "\n", and a piece ends after its line end or after 255 characters (a CR LF line
// end counting as one). The line ends are found with memchr in a large buffer, so a piece costs
// one search, not a step per byte.
class PieceReader {
  public:
    explicit PieceReader(const WordSource& read)
        : read_(read), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

    // The next piece, valid until the next call; false at the end of the file.
    bool Next(std::string_view& piece) {
        // A piece takes at most 256 bytes: 254 characters and a CR LF line end.
        constexpr size_t kMostBytes = kWordLinePiece + 1;
        if (size_ - pos_ < kMostBytes)
            Refill(kMostBytes);
        char* const p = buffer_.get() + pos_;
        const size_t have = size_ - pos_;
        if (have == 0)
            return false;
        size_t length = std::min(have, kWordLinePiece);
        if (const void* found = std::memchr(p, '\n', std::min(have, kMostBytes))) {
            const auto lf = static_cast<size_t>(static_cast<const char*>(found) - p);
            const bool crlf = lf > 0 && p[lf - 1] == '\r';
            // Characters up to the line end, which counts as one.
            const size_t characters = crlf ? lf : lf + 1;
            if (characters <= kWordLinePiece) {
                pos_ += lf + 1;
                if (crlf)
                    p[lf - 1] = '\n';  // CR LF becomes one "\n" where the CR stood
                piece = std::string_view(p, characters);
                return true;
            }
        }
        // No line end within 255 characters: the first 255 bytes, none of them a CR LF pair.
        pos_ += length;
        piece = std::string_view(p, length);
        return true;
    }

  private:
    static constexpr size_t kBufferSize = 64 * 1024;

    // Moves the bytes not yet handed out to the front and reads until at least `want` bytes are
    // at hand or the file has ended.
    void Refill(size_t want) {
        const size_t rest = size_ - pos_;
        std::memmove(buffer_.get(), buffer_.get() + pos_, rest);
        pos_ = 0;
        size_ = rest;
        while (!eof_ && size_ < want) {
            const size_t n = read_(buffer_.get() + size_, kBufferSize - size_);
            eof_ = n == 0;
            size_ += n;
        }
    }

    const WordSource& read_;
    std::unique_ptr<char[]> buffer_;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool eof_ = false;
};

// Position of the next comma at or after `from`, or npos.
size_t NextComma(std::string_view line, size_t from) {
    return from > line.size() ? std::string_view::npos : line.find(',', from);
}

}  // namespace

std::string WordFilePath(const CSongData& state) {
    return state.BesideExecutable(kWordFileName);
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
    std::string_view piece;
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

bool LoadRecognitionWords(CSongData& state) {
    if (state.words)
        return true;
    CFile file;
    if (!file.Open(WordFilePath(state), CFile::Mode::Read))
        return false;
    auto words = std::make_unique<RecognitionWord[]>(kWordCapacity);
    const int32_t count =
        ReadWordList([&file](char* buffer, size_t size) { return file.Read(buffer, size); },
                     words.get(), kWordCapacity);
    file.Close();
    state.words = std::move(words);
    state.wordCount = count;
    return true;
}

void ShowRecognitionWords(CSongData& state, CDialog& picker, int32_t number) {
    DialogHost& host = picker.Host();
    if (!LoadRecognitionWords(state)) {
        host.Enable(res::kIdWordList, false);
        picker.ShowMessage(res::kMsgWordFileFailed);
        return;
    }
    int preselect = -1;
    for (int32_t i = 0; i < state.wordCount; ++i) {
        int index = host.AddString(res::kIdWordList, state.words[i].text);
        if (state.words[i].number == number)
            preselect = index;
    }
    if (preselect >= 0)
        host.SetCurSel(res::kIdWordList, preselect);
}

}  // namespace utaba
