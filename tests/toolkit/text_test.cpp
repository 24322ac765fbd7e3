#include "toolkit/text.h"

#include <gtest/gtest.h>

namespace utaba {
namespace {

// "表" in code page 932 is 95 5C: its second byte is a backslash.
const std::string kOmote = "\x95\x5C";

TEST(CodePage, ConvertsCodePage932ToUtf8) {
    EXPECT_EQ(Cp932ToUtf8("\x89\xCC\x82\xC1\x82\xC4"), "歌って");
    EXPECT_EQ(Cp932ToUtf8(kOmote + "\x8E\xA6"), "表示");
    EXPECT_EQ(Cp932ToUtf8("\x81\x60"), "～");  // the Windows mapping: U+FF5E
    EXPECT_EQ(Cp932ToUtf8("abc"), "abc");
    EXPECT_EQ(Utf8ToCp932("表示"), kOmote + "\x8E\xA6");
}

TEST(CodePage, InvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(Cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD");       // cut off at the end
    EXPECT_EQ(Cp932ToUtf8("\x81\x20x"), "\xEF\xBF\xBD x");  // bad trail byte: lead only
    EXPECT_EQ(Cp932ToUtf8("\x85\x40"
                          "b"),
              "\xEF\xBF\xBD"
              "b");  // an unassigned double byte
    EXPECT_EQ(Cp932ToUtf8(std::string(5000, 'x') + "\x81"),
              std::string(5000, 'x') + "\xEF\xBF\xBD");
}

struct PathCase {
    std::string path;
    char sep;
    Encoding enc;
    std::string folder, folderWithSep, name, ext, base;
};

TEST(Paths, SplitCharacterByCharacter) {
    const PathCase cases[] = {
        {"/card/SONG05.BIN", '/', Encoding::Utf8, "/card", "/card/", "SONG05.BIN", ".BIN",
         "/card/SONG05"},
        {"/my.card/SONG05", '/', Encoding::Utf8, "/my.card", "/my.card/", "SONG05", "",
         "/my.card/SONG05"},
        {"NAME", '/', Encoding::Utf8, "", "", "NAME", "", "NAME"},
        {"/表/曲.wav", '/', Encoding::Utf8, "/表", "/表/", "曲.wav", ".wav", "/表/曲"},
        // Code page 932 with backslashes: the 5C inside 表 is no separator.
        {"C:\\" + kOmote + "\\Utaba.exe", '\\', Encoding::Cp932, "C:\\" + kOmote,
         "C:\\" + kOmote + "\\", "Utaba.exe", ".exe", "C:\\" + kOmote + "\\Utaba"},
        {"C:\\Tools\\" + kOmote, '\\', Encoding::Cp932, "C:\\Tools", "C:\\Tools\\", kOmote, "",
         "C:\\Tools\\" + kOmote},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(FolderOf(c.path, c.sep, c.enc), c.folder) << c.path;
        EXPECT_EQ(FolderWithSeparator(c.path, c.sep, c.enc), c.folderWithSep) << c.path;
        EXPECT_EQ(FileNameOf(c.path, c.sep, c.enc), c.name) << c.path;
        EXPECT_EQ(ExtensionOf(c.path, c.sep, c.enc), c.ext) << c.path;
        EXPECT_EQ(WithoutExtension(c.path, c.sep, c.enc), c.base) << c.path;
    }
}

TEST(Paths, CompareWithoutCaseCharacterByCharacter) {
    EXPECT_TRUE(EqualsNoCase("startup.bin", "STARTUP.BIN"));
    EXPECT_TRUE(EqualsNoCase("Startup.Bin", "STARTUP.BIN"));
    EXPECT_FALSE(EqualsNoCase("STARTUP.BIN.BIN", "STARTUP.BIN"));
    EXPECT_TRUE(EqualsNoCase("表.wav", "表.WAV"));
    // 83 61 and 83 41 are two different characters of code page 932, not "a" and "A".
    EXPECT_FALSE(EqualsNoCase("\x83\x61", "\x83\x41", Encoding::Cp932));
    EXPECT_TRUE(EqualsNoCase("\x83\x61x", "\x83\x61X", Encoding::Cp932));
}

TEST(Paths, CutToBytesKeepsWholeCharacters) {
    EXPECT_EQ(CutToBytes("ab表", 4), "ab");  // 表 is three bytes in UTF-8
    EXPECT_EQ(CutToBytes("ab表", 5), "ab表");
    EXPECT_EQ(CutToBytes("a" + kOmote, 2, Encoding::Cp932), "a");
}

}  // namespace
}  // namespace utaba
