#include "recognition/word_list.h"

#include <gtest/gtest.h>

#include "dialogs/ninshiki_dlg.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using testing::ScriptedHost;
using testing::TempDir;

// A word list read from a word file in a folder of its own.
class WordListTest : public ::testing::Test {
  protected:
    WordListTest() { state = NewList(); }

    std::unique_ptr<WordList> NewList() const {
        auto list = std::make_unique<WordList>();
        list->wordFile = WordFilePathIn(dir.path().string());
        return list;
    }

    // Rewriting the file does not touch a list that is already held, which the read-once checks
    // rely on.
    void WriteWords(const std::string& body) { testing::WriteText(dir.File(kWordFileName), body); }

    // Opens a picker with `number` and returns its host (the picker stays open).
    std::unique_ptr<ScriptedHost> OpenPicker(int32_t number) {
        // This destroys the previous picker, so a host from an earlier call must not be driven
        // afterwards. The list in state stays, and the new picker works on whatever the earlier
        // one left there.
        picker = std::make_unique<CNinshikiDlg>(state.get(), number);
        auto host = std::make_unique<ScriptedHost>(res::kPickerDialog);
        host->Open(*picker);
        return host;
    }

    std::vector<std::string> Words() const {
        std::vector<std::string> out;
        for (int i = 0; i < state->wordCount; ++i)
            out.push_back(state->words[i].text);
        return out;
    }

    // Members are destroyed in reverse order: the picker goes before the list it was given a raw
    // pointer to, and the folder goes last.
    TempDir dir;
    std::unique_ptr<WordList> state;
    std::unique_ptr<CNinshikiDlg> picker;
};

struct LineCase {
    const char* line;
    WordLineResult result;
    // Compared only when the result is Taken; the other rows hold 0 as filler.
    int16_t number;
};

TEST(WordLine, ColumnRules) {
    // The flag rows agree with a test of bit 32: 33 is 32 + 1 and -1 has every bit set, while 1
    // and abc fail; an empty flag is taken all the same. A line needs six commas, or it stops the
    // list. An empty seventh column leaves the word out only if another comma follows it. Numbers
    // keep their low 16 bits: 70000 - 65536 = 4464, and the saturated 2147483647 becomes -1.
    const LineCase cases[] = {
        {"32,word,a,b,23,c,d,e\n", WordLineResult::Taken, 23},
        {"33,word,a,b,23,c,d,e\n", WordLineResult::Taken, 23},
        {"1,word,a,b,23,c,d,e\n", WordLineResult::LeftOut, 0},
        {"abc,word,a,b,23,c,d,e\n", WordLineResult::LeftOut, 0},
        {"-1,word,a,b,23,c,d,e\n", WordLineResult::Taken, 23},
        {",word,a,b,23,c,d,e\n", WordLineResult::Taken, 23},
        {"32,word,a,b,23,c,,e\n", WordLineResult::LeftOut, 0},
        {"32,word,a,b,23,c,\n", WordLineResult::Taken, 23},
        {"32,word,a,b,23,c,", WordLineResult::Taken, 23},
        {"32,word,a,b,23,c\n", WordLineResult::Stop, 0},
        {"32,word,a,b,70000,c,d,e\n", WordLineResult::Taken, 4464},
        {"32,word,a,b,-3,c,d,e\n", WordLineResult::Taken, -3},
        {"32,word,a,b, +7x,c,d,e\n", WordLineResult::Taken, 7},
        {"32,word,a,b,99999999999,c,d,e\n", WordLineResult::Taken, -1},  // saturates at 2^31-1
        {"1,word\n", WordLineResult::LeftOut, 0},  // the flag test comes first
        {"32,word\n", WordLineResult::Stop, 0},
        {"32,word,a\n", WordLineResult::Stop, 0},
        {"\n", WordLineResult::Stop, 0},
        {"no comma at all\n", WordLineResult::Stop, 0},
    };
    for (const LineCase& c : cases) {
        ParsedWord word;
        WordLineResult result = ParseWordLine(c.line, word);
        EXPECT_EQ(result, c.result) << c.line;
        if (result == WordLineResult::Taken) {
            EXPECT_EQ(word.number, c.number) << c.line;
            EXPECT_EQ(word.text, "word") << c.line;
        }
    }
}

TEST_F(WordListTest, IsReadOnceAndFindsTheLastWordOfANumber) {
    EXPECT_FALSE(LoadRecognitionWords(*state));
    EXPECT_FALSE(state->Held());
    EXPECT_EQ(LastWordNumbered(*state, 23), -1);
    WriteWords("h\n32,first,a,b,23,c,d\n32,other,a,b,5,c,d\n32,later,a,b,23,c,d\n");
    ASSERT_TRUE(LoadRecognitionWords(*state));
    EXPECT_EQ(LastWordNumbered(*state, 23), 2);
    EXPECT_EQ(LastWordNumbered(*state, 5), 1);
    EXPECT_EQ(LastWordNumbered(*state, 6), -1);
    EXPECT_EQ(NumberOfWord(*state, "other"), 5);
    EXPECT_EQ(NumberOfWord(*state, "later"), 23);
    EXPECT_EQ(NumberOfWord(*state, "none"), std::nullopt);
    WriteWords("h\n32,changed,a,b,23,c,d\n");
    ASSERT_TRUE(LoadRecognitionWords(*state));
    EXPECT_EQ(Words(), (std::vector<std::string>{"first", "other", "later"}));
}

TEST_F(WordListTest, ReadsAFileLineByLineUntilALineEndsTheList) {
    // The first line is skipped as a header. "skipped" fails on its flag and "two" on its empty
    // seventh column, yet reading goes on after both. The blank line has too few commas and ends
    // the list, so the valid line below it is never taken.
    WriteWords(
        "flags,word,x,y,number,z,w\r\n"
        "32,one,a,b,1,c,d,e\r\n"
        "1,skipped,a,b,2,c,d,e\r\n"
        "32,two,a,b,3,c,,e\r\n"
        ",three,a,b,4,c,\r\n"
        "\r\n"
        "32,after the end,a,b,5,c,d,e\r\n");
    auto host = OpenPicker(23);
    EXPECT_EQ(Words(), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(host->control(res::kIdWordList).items, Words());
    EXPECT_TRUE(host->control(res::kIdWordList).enabled);
}

TEST_F(WordListTest, LongLinesAreReadInPiecesOf255Bytes) {
    // 300 bytes before the line end: bytes 0..254 are one line (they miss the sixth comma and
    // end the list, unless they qualify), the other 45 bytes and the line end the next.
    std::string first = "32,long,a,b,7,c," + std::string(255 - 16, 'x');  // exactly 255 bytes
    // Starts with a comma so that this piece, parsed as a line of its own, has an empty flag and
    // still counts as a word.
    std::string rest = ",second,a,b,8,c,d" + std::string(45 - 17, 'y');   // 45 bytes
    ASSERT_EQ(first.size(), 255u);
    ASSERT_EQ(rest.size(), 45u);
    WriteWords("header\n" + first + rest + "\n");
    OpenPicker(23);
    EXPECT_EQ(Words(), (std::vector<std::string>{"long", "second"}));
}

TEST_F(WordListTest, TakesAtMost324Words) {
    std::string body = "header\n";
    for (int i = 0; i < 400; ++i)
        body += "32,w" + std::to_string(i) + ",a,b," + std::to_string(i) + ",c,d\n";
    WriteWords(body);
    OpenPicker(23);
    // Of w0 to w399 the first 324 are kept, so the last index, 323, holds w323. The check is fatal
    // because the next line indexes the array.
    ASSERT_EQ(state->wordCount, 324);
    EXPECT_EQ(state->words[323].text, "w323");
}

TEST_F(WordListTest, PreselectsTheLastWordWithTheNumber) {
    WriteWords("h\n32,first,a,b,23,c,d\n32,other,a,b,5,c,d\n32,later,a,b,23,c,d\n");
    auto host = OpenPicker(23);
    EXPECT_EQ(host->control(res::kIdWordList).selection, 2);
    EXPECT_EQ(host->GetText(res::kIdRecognitionNumber), "23");
    EXPECT_EQ(host->focus(), res::kIdOk);
    // Focus is already on OK, so Enter alone accepts the preselected number.
    host->PressEnter();
    EXPECT_EQ(host->result(), IDOK);
    EXPECT_EQ(picker->number, 23);
}

TEST_F(WordListTest, MissingFileShowsTheMessageAndLeavesTheNumberToType) {
    auto host = OpenPicker(23);
    EXPECT_EQ(host->script().MessageIds(), (std::vector<int>{res::kMsgWordFileFailed}));
    EXPECT_EQ(host->script().messages[0].icon, res::Icon::Warning);
    EXPECT_FALSE(host->control(res::kIdWordList).enabled);
    // A failed read leaves words null, whereas an empty file gives a non-null array with a count
    // of 0. The next opening therefore tries the file again.
    EXPECT_FALSE(state->words);
    host->Type(res::kIdRecognitionNumber, "23");
    host->Click(res::kIdOk);
    EXPECT_EQ(host->result(), IDOK);
    EXPECT_EQ(picker->number, 23);

    // Put in place before the second opening, the file is read then.
    WriteWords("h\n32,now,a,b,23,c,d\n");
    auto second = OpenPicker(23);
    EXPECT_TRUE(second->script().messages.empty());
    EXPECT_EQ(second->control(res::kIdWordList).items, (std::vector<std::string>{"now"}));

    // Once held, the list is not read again.
    WriteWords("h\n32,changed,a,b,23,c,d\n");
    auto third = OpenPicker(23);
    EXPECT_EQ(third->control(res::kIdWordList).items, (std::vector<std::string>{"now"}));
}

TEST_F(WordListTest, HeaderOnlyAndEmptyFilesHoldAnEmptyList) {
    for (const char* body : {"", "header only\n"}) {
        // Each body needs a fresh list: the one held from the first round would keep the second
        // file from being read.
        state = NewList();
        WriteWords(body);
        auto host = OpenPicker(23);
        EXPECT_TRUE(state->words);
        EXPECT_EQ(state->wordCount, 0);
        EXPECT_TRUE(host->control(res::kIdWordList).enabled);
        EXPECT_TRUE(host->script().messages.empty());
    }
}

TEST_F(WordListTest, WordsInCodePage932AreShownAsUtf8) {
    // "歌って" and "表示" (表 is 95 5C: its second byte is a backslash) and "ソ" (83 5C).
    const std::string song = "\x89\xCC\x82\xC1\x82\xC4";
    const std::string show = "\x95\x5C\x8E\xA6";
    const std::string so = "\x83\x5C";
    WriteWords("h\n32," + song + ",a,b,1,c,d\n32," + show + ",a,b,2,c,d\n32," + so +
               ",a,b,3,c,d\n");
    auto host = OpenPicker(23);
    // The expected strings are UTF-8, so they match only if the bytes were converted and each 5C
    // stayed the second half of its character.
    EXPECT_EQ(host->control(res::kIdWordList).items,
              (std::vector<std::string>{"歌って", "表示", "ソ"}));
}

TEST_F(WordListTest, ChoosingAWordFillsInAPositiveNumberOnly) {
    WriteWords("h\n32,five,a,b,5,c,d\n32,zero,a,b,0,c,d\n32,negative,a,b,-4,c,d\n");
    auto host = OpenPicker(23);
    // No word has the number 23, so nothing is preselected.
    EXPECT_EQ(host->control(res::kIdWordList).selection, -1);
    host->Choose(res::kIdWordList, 0);
    EXPECT_EQ(host->GetText(res::kIdRecognitionNumber), "5");
    host->Choose(res::kIdWordList, 1);
    host->Choose(res::kIdWordList, 2);
    // Neither 0 nor -4 is copied to the field, which still shows the 5 from the first choice.
    EXPECT_EQ(host->GetText(res::kIdRecognitionNumber), "5");
    host->Type(res::kIdRecognitionNumber, "300");
    host->Click(res::kIdOk);
    EXPECT_EQ(picker->number, 300);
}

struct OkCase {
    const char* text;
    int message;  // 0: accepted
    int32_t number;
};

TEST_F(WordListTest, OkAcceptsAWholeNumberFrom1To472) {
    // A file with only a header keeps the missing-file message out of the scripts checked below.
    WriteWords("h\n");
    const OkCase cases[] = {
        {"12abc", 0, 12},
        {" 7", 0, 7},
        {"+9", 0, 9},
        {"1", 0, 1},
        {"472", 0, 472},
        {"abc", res::kMsgEnterInteger, 0},
        {"", res::kMsgEnterInteger, 0},
        {"0", res::kMsgEnterIntegerRange, 0},
        {"473", res::kMsgEnterIntegerRange, 0},
        {"-5", res::kMsgEnterIntegerRange, 0},
        {"99999999999", res::kMsgEnterIntegerRange, 0},
    };
    for (const OkCase& c : cases) {
        // 999 is out of range, so finding it unchanged later proves that a refused OK stored
        // nothing.
        auto host = OpenPicker(999);
        host->Type(res::kIdRecognitionNumber, c.text);
        host->Click(res::kIdOk);
        if (c.message == 0) {
            EXPECT_EQ(host->result(), IDOK) << c.text;
            EXPECT_EQ(picker->number, c.number) << c.text;
            EXPECT_TRUE(host->script().messages.empty()) << c.text;
            continue;
        }
        // A refusal keeps the picker open, with the field focused and its text selected for
        // retyping. Text without a leading number gets one message, and a number outside 1 to 472
        // gets the other, even one too large for 32 bits.
        EXPECT_FALSE(host->ended()) << c.text;
        ASSERT_EQ(host->script().MessageIds(), (std::vector<int>{c.message})) << c.text;
        EXPECT_EQ(host->focus(), res::kIdRecognitionNumber) << c.text;
        EXPECT_TRUE(host->allTextSelected()) << c.text;
        if (c.message == res::kMsgEnterIntegerRange) {
            EXPECT_EQ(host->script().messages[0].text, "1 から 472 までの整数を入力してください。");
        }
        EXPECT_EQ(picker->number, 999) << c.text;
        host->Click(res::kIdCancel);  // Cancel ends without a check
        EXPECT_EQ(host->result(), IDCANCEL);
    }
}

TEST_F(WordListTest, InitialNumberOutsideTheRangeIsShownAndRefusedAtOk) {
    WriteWords("h\n");
    auto host = OpenPicker(999);
    EXPECT_EQ(host->GetText(res::kIdRecognitionNumber), "999");
    host->PressEnter();
    EXPECT_EQ(host->script().MessageIds(), (std::vector<int>{res::kMsgEnterIntegerRange}));
    EXPECT_FALSE(host->ended());
}

}  // namespace
}  // namespace utaba
