// One table of settings-file cases, run against the POSIX store on Linux and against the
// system's private-profile functions on Windows, so the two stores can be compared case by case.
// Where the bytes on disk differ by platform, a row says so.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "support/temp_dir.h"
#include "toolkit/file_seam.h"
#include "toolkit/settings_store.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using testing::TempDir;

#ifdef _WIN32
// A constant, not further #ifdef blocks, so that both sides of each choice made with it compile on
// both platforms.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// A settings file as this platform stores text: UTF-8 on POSIX, the ANSI code page (932) on
// Windows.
std::string OnDisk(const std::string& utf8) {
    return kWindows ? Utf8ToCp932(utf8) : utf8;
}

// One lookup. An expected "def" means that nothing was found; an expected empty text means that
// the key was found with an empty value.
struct ReadCase {
    const char* name;
    std::optional<std::string> file;  // nothing: no file
    const char* section;
    const char* key;
    const char* def;
    std::string expected;
};

// The order carries meaning: dup appears twice with different values, and the last section repeats
// the first in another case, with a key found only there.
const std::string kFile =
    "; comment\r\n"
    "[Section]\r\n"
    "KeyName=Value\r\n"
    "  k1 = v1  \r\n"
    "k2=  v2\r\n"
    "k3 =v3 \t\r\n"
    "k4=a=b\r\n"
    "k5=v ; not a comment\r\n"
    "\tk6\t=\tv6\t\r\n"
    "q1=\"quoted value\"\r\n"
    "q2=\" spaced \"\r\n"
    "q3='single'\r\n"
    "q4=\"unbalanced\r\n"
    "q5=\"a\"b\"\r\n"
    "q6=\"\"\r\n"
    "q7=a\"b\"\r\n"
    "empty=\r\n"
    "blank=   \r\n"
    "novalue\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "  [ S2 ]  \r\n"
    "k=x\r\n"
    "[section]\r\n"
    "later=hidden\r\n";

// Quotes go only as a pair at both ends: "a"b" gives a"b, while a"b" stays whole. A key with
// nothing after = is found and empty, but a line without = counts as no key.
const ReadCase kReadCases[] = {
    {"missing file", std::nullopt, "S", "k", "def", "def"},
    {"default trimmed right", std::nullopt, "S", "k", "def  ", "def"},
    {"default trimmed left", std::nullopt, "S", "k", "  def", "def"},
    {"missing section", kFile, "Nope", "k", "def", "def"},
    {"missing key", kFile, "Section", "nope", "def", "def"},
    {"names ignore case", kFile, "SECTION", "keyname", "def", "Value"},
    {"blanks around name and value", kFile, "Section", "k1", "def", "v1"},
    {"blanks after =", kFile, "Section", "k2", "def", "v2"},
    {"tab after value", kFile, "Section", "k3", "def", "v3"},
    {"second = is text", kFile, "Section", "k4", "def", "a=b"},
    {"semicolon in value", kFile, "Section", "k5", "def", "v ; not a comment"},
    {"tabs around", kFile, "Section", "k6", "def", "v6"},
    {"key with blanks asked", kFile, "Section", " k1 ", "def", "v1"},
    {"double quotes removed", kFile, "Section", "q1", "def", "quoted value"},
    {"blanks inside quotes kept", kFile, "Section", "q2", "def", " spaced "},
    {"single quotes removed", kFile, "Section", "q3", "def", "single"},
    {"unbalanced quote kept", kFile, "Section", "q4", "def", "\"unbalanced"},
    {"outer pair only", kFile, "Section", "q5", "def", "a\"b"},
    {"empty quotes", kFile, "Section", "q6", "def", ""},
    {"quotes not at start", kFile, "Section", "q7", "def", "a\"b\""},
    {"empty value is not the default", kFile, "Section", "empty", "def", ""},
    {"blank value", kFile, "Section", "blank", "def", ""},
    {"line without =", kFile, "Section", "novalue", "def", "def"},
    {"first of two keys", kFile, "Section", "dup", "def", "first"},
    {"section with blanks", kFile, "S2", "k", "def", "x"},
    {"first of two sections", kFile, "Section", "later", "def", "def"},
};

// GoogleTest finds this by the argument's type and prints the row's name when a test fails;
// otherwise it would dump the row's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, GivesTheValueOrTheDefault) {
    const ReadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("Utaba.ini");
    if (c.file)
        testing::WriteText(path, *c.file);
    EXPECT_EQ(GetProfileString(c.section, c.key, c.def, path), c.expected);
}

// GoogleTest takes only letters, digits and underscores in a test name, and each name once.
// "second = is text" becomes second___is_text, so two rows must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead, ::testing::ValuesIn(kReadCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// The number ends at the first character that is no digit, and its low 32 bits are kept as a
// signed value: 99999999999 less 23 times 4294967296 leaves 1215752191, and -2147483649 plus
// 4294967296 gives 2147483647. Text that starts with no number is 0, but an empty or blank value
// gives the caller's default.
TEST(ProfileInt, ReadsDecimalOnlyAndWrapsTo32Bits) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"-5", -5},
        {" 12", 12},
        {"12abc", 12},
        {"abc", 0},
        {"0x10", 0},  // decimal only: "0", then a letter
        {"0b101", 0},
        {"010", 10},
        {"+7", 7},
        {"\"12\"", 12},
        {"- 5", 0},
        {"2147483648", INT32_MIN},
        {"4294967295", -1},
        {"4294967296", 0},
        {"99999999999", 1215752191},
        {"-2147483649", 2147483647},
        {"", 42},
        {"   ", 42},
    };
    TempDir dir;
    const std::string path = dir.File("Utaba.ini");
    std::string file = "[S]\r\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "i" + std::to_string(i) + "=" + cases[i].text + "\r\n";
    testing::WriteText(path, file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Only the empty and blank rows expect 42, so a default returned in place of a parsed
        // number shows up as a failure.
        EXPECT_EQ(GetProfileInt("S", "i" + std::to_string(i), 42, path), cases[i].expected)
            << "value \"" << cases[i].text << "\"";
    }
    EXPECT_EQ(GetProfileInt("S", "missing", 42, path), 42);
    EXPECT_EQ(GetProfileInt("S", "k", -1, dir.File("none.ini")), -1);
}

TEST(ProfileString, CutsLongValuesTo259BytesOnACharacterBoundary) {
    TempDir dir;
    const std::string path = dir.File("Utaba.ini");
    std::string digits;
    while (digits.size() < 300)
        digits += "0123456789";
    std::string kana;
    for (int i = 0; i < 200; ++i)
        kana += "あ";
    // Each kana takes three bytes in UTF-8, so this is 100 of them. A limit counted in UTF-8 bytes
    // would cut the text to 86 kana; counted in code page 932 it fits.
    const std::string kana100 = kana.substr(0, 300);
    testing::WriteText(path, OnDisk("[S]\r\ndigits=" + digits + "\r\nkana=" + kana +
                                    "\r\nkana100=" + kana100 + "\r\nmixed=a" + kana + "\r\n"));
    EXPECT_EQ(GetProfileString("S", "digits", "", path), digits.substr(0, 259));
    // The cut counts the bytes of code page 932, two a kana: 100 of them (200 bytes) arrive
    // whole, of 200 the first 129, and after one ASCII letter 129 again (259 bytes).
    EXPECT_EQ(GetProfileString("S", "kana100", "", path), kana100);
    // 129 kana take 258 bytes and one more would need 260, so a byte of the limit stays unused. In
    // UTF-8 the result is 387 bytes long.
    EXPECT_EQ(GetProfileString("S", "kana", "", path), kana.substr(0, 129 * 3));
    EXPECT_EQ(GetProfileString("S", "mixed", "", path), "a" + kana.substr(0, 129 * 3));
    EXPECT_EQ(GetProfileString("S", "none", digits, path), digits.substr(0, 259));
}

// One write and the whole file expected after it. The value must also read back as it is, so a row
// cannot use text that reading alters, such as outer blanks or quotes.
struct WriteCase {
    const char* name;
    std::optional<std::string> before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
    // The bytes that the system's functions leave where they differ from the POSIX store,
    // which keeps every other line as it was.
    std::optional<std::string> afterOnWindows = std::nullopt;
};

// Names match in either case and the file's spelling stays: writing KEY in SEC turns Key=1 into
// Key=2. A new key goes after the last line of its section that is not blank, so new=3 lands ahead
// of the blank line before [B].
const WriteCase kWriteCases[] = {
    {"creates the file", std::nullopt, "Sec", "Key", "Value", "[Sec]\r\nKey=Value\r\n"},
    {"adds a key to the section", "[Sec]\r\nKey=Value\r\n", "Sec", "Key2", "V2",
     "[Sec]\r\nKey=Value\r\nKey2=V2\r\n"},
    {"adds a section at the end", "[Sec]\r\nKey=Value\r\n", "Other", "K", "1",
     "[Sec]\r\nKey=Value\r\n[Other]\r\nK=1\r\n"},
    {"ends an unfinished last line", "[A]\r\na=1", "B", "b", "2", "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
    {"replaces a key, keeping its spelling", "[Sec]\r\nKey=1\r\n", "SEC", "KEY", "2",
     "[Sec]\r\nKey=2\r\n"},
    {"new key in a section that is not the last", "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n", "A", "new",
     "3", "[A]\r\na=1\r\nnew=3\r\n\r\n[B]\r\nb=2\r\n",
     // The system drops the blank line.
     "[A]\r\na=1\r\nnew=3\r\n[B]\r\nb=2\r\n"},
    {"keeps the other lines", "; head\r\n[A]\r\nx = 1\r\n; c\r\nk=old\r\n\r\n[B]\r\ny=2\r\n", "A",
     "k", "new", "; head\r\n[A]\r\nx = 1\r\n; c\r\nk=new\r\n\r\n[B]\r\ny=2\r\n",
     // The system rewrites the whole file: blanks around "=" and blank lines go.
     "; head\r\n[A]\r\nx=1\r\n; c\r\nk=new\r\n[B]\r\ny=2\r\n"},
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

// The plain tests below share this suite name without the fixture; the rows run as
// Cases/ProfileWrite, so the two do not clash.
class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOneKeyAndReadsBack) {
    const WriteCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("Utaba.ini");
    if (c.before)
        testing::WriteText(path, *c.before);
    ASSERT_TRUE(WriteProfileString(c.section, c.key, c.value, path));
    EXPECT_EQ(GetProfileString(c.section, c.key, "def", path), c.value);
    // A row that leaves out afterOnWindows expects the same bytes on both platforms.
    EXPECT_EQ(testing::ReadText(path), kWindows && c.afterOnWindows ? *c.afterOnWindows : c.after);
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(ProfileWrite, JapaneseTextRoundTripsInThePlatformsEncoding) {
    TempDir dir;
    // 5C is also the code of a backslash, so a search for separators byte by byte would split the
    // character.
    const std::string path = dir.File("表\\Utaba.ini");  // 表 is 95 5C in code page 932
    const std::string value = "C:\\カード\\表\\SONG_DATA.BIN";
    ASSERT_TRUE(WriteProfileString("PROGRAM", "DATA_PATH", value, path));
    EXPECT_EQ(GetProfileString("PROGRAM", "DATA_PATH", "", path), value);
    // The read above would also pass if writing and reading shared a wrong encoding; comparing the
    // bytes rules that out.
    EXPECT_EQ(testing::ReadText(path), OnDisk("[PROGRAM]\r\nDATA_PATH=" + value + "\r\n"));
}

TEST(ProfileWrite, FailureLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("Utaba.ini");
    testing::WriteText(path, "[MODE]\r\nMULTI=0\r\n");
    {
        // When the rename fails, the new content has already been written beside the old file. The
        // old one must stay and the new one must go, hence the single entry expected below.
        FileFault fault(FileStep::Rename, FileErrorKind::AccessDenied);
        ScopedFileFaults scope(fault);
        EXPECT_FALSE(WriteProfileString("MODE", "MULTI", "1", path));
    }
    EXPECT_EQ(testing::ReadText(path), "[MODE]\r\nMULTI=0\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // Missing folders above the file make the write return false; no exception reaches the caller.
    EXPECT_FALSE(WriteProfileString("MODE", "MULTI", "1", dir.File("none") + "/x/Utaba.ini"));
}

}  // namespace
}  // namespace utaba
