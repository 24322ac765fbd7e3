/*
 * Checks how settings are read from and written to an INI file, mostly through real files and at
 * the end on text alone. The fixture gives its tests a temporary folder and the path of a settings
 * file in it; a test puts bytes there, calls the store, and compares the value returned or the
 * bytes left. For failures, a FileFault put in force by ScopedFileFaults makes one file step fail,
 * or just records the steps, for as long as the scope lives, so it has to be set up before the
 * store is called.
 */
#include "toolkit/settings_store.h"
#include "toolkit/settings_store_text.h"
#include "toolkit/text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/temp_dir.h"
#include "toolkit/file_seam.h"

namespace utaba {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

class ProfileTest : public ::testing::Test {
  protected:
    std::string Get(const char* section, const char* key, const char* def = "def") {
        return GetProfileString(section, key, def, path);
    }
    // Declared before path, whose initializer uses it: members are built in this order.
    TempDir dir;
    std::string path = dir.File("Utaba.ini");
};

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(Get("S", "k"), "def");
    EXPECT_EQ(Get("S", "k", "def  "), "def");
    EXPECT_EQ(GetProfileInt("S", "k", -1, path), -1);
    // From here the file exists, so the next two lookups miss on the section and then on the key
    // alone.
    WriteText(path, "[S]\r\nk=v\r\n");
    EXPECT_EQ(Get("T", "k"), "def");
    EXPECT_EQ(Get("S", "x"), "def");
}

TEST_F(ProfileTest, ReadsAsThePrivateProfileFunctionsDo) {
    // q3 has a quote at one end only and keeps it; q4 loses just its first and last, which leaves
    // a"b.
    WriteText(path,
              "[Section]\r\nKeyName=Value\r\n"
              "[S]\r\n  k1 = v1  \r\nk2=  v2\r\nk4=a=b\r\n\tk6\t=\tv6\t\r\n"
              "q1=\"quoted value\"\r\nq2=' single '\r\nq3=\"unbalanced\r\nq4=\"a\"b\"\r\n"
              "k=first\r\nk=second\r\n"
              "  [ S2 ]  \r\nk=x\r\n"
              "[s]\r\nj=hidden\r\n");
    struct Case {
        const char *section, *key, *value;
    };
    const Case cases[] = {
        {"SECTION", "keyname", "Value"},
        {"S", "k1", "v1"},
        {"S", " k1 ", "v1"},
        {"S", "k2", "v2"},
        {"S", "k4", "a=b"},
        {"S", "k6", "v6"},
        {"S", "q1", "quoted value"},
        {"S", "q2", " single "},
        {"S", "q3", "\"unbalanced"},
        {"S", "q4", "a\"b"},
        {"S", "k", "first"},
        {"S2", "k", "x"},
        {"s", "j", "def"},  // only the first section of a name is searched
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST_F(ProfileTest, LongValuesArriveCutTo259BytesOnACharacterBoundary) {
    WriteText(path, "[S]\r\nlong=" + std::string(300, '7') + "\r\njp=" + std::string(258, 'a') +
                        "表\r\n");
    EXPECT_EQ(Get("S", "long"), std::string(259, '7'));
    // 表 takes two bytes in code page 932 and would end at byte 260, so it is dropped whole: 258
    // bytes arrive, not 259 with half a character.
    EXPECT_EQ(Get("S", "jp"), std::string(258, 'a'));
}

TEST_F(ProfileTest, IntegersAreDecimal) {
    WriteText(path,
              "[S]\r\ni1=-5\r\ni2= 12\r\ni3=12abc\r\ni4=abc\r\ni5=0x10\r\ni6=2147483648\r\ni7=\r\n"
              "i8=4294967296\r\ni9=+7\r\ni10=\"12\"\r\ni11=010\r\ni14=- 5\r\ni15=99999999999\r\n"
              "i16=4294967295\r\ni17=-2147483649\r\ni20=   \r\n");
    struct Case {
        const char* key;
        int32_t value;
    };
    // i7 and i20 hold nothing, so the default 42 comes back, while i4 holds text without a number
    // and gives 0. Large numbers wrap at 32 bits: 2147483648 becomes INT32_MIN and 4294967296
    // becomes 0.
    const Case cases[] = {{"i1", -5},          {"i2", 12},        {"i3", 12},          {"i4", 0},
                          {"i5", 0},           {"i6", INT32_MIN}, {"i7", 42},          {"i8", 0},
                          {"i9", 7},           {"i10", 12},       {"i11", 10},         {"i14", 0},
                          {"i15", 1215752191}, {"i16", -1},       {"i17", 2147483647}, {"i20", 42},
                          {"missing", 42}};
    for (const Case& c : cases)
        EXPECT_EQ(GetProfileInt("S", c.key, 42, path), c.value) << c.key;
}

TEST_F(ProfileTest, WriteCreatesFileSectionAndKey) {
    ASSERT_TRUE(WriteProfileString("MODE", "MULTI", "0", path));
    EXPECT_EQ(ReadText(path), "[MODE]\r\nMULTI=0\r\n");
    ASSERT_TRUE(WriteProfileString("MODE", "COUNT", "1", path));
    ASSERT_TRUE(WriteProfileString("PROGRAM", "DATA_PATH", "/card/表.BIN", path));
    // On Windows the system's functions store text in the ANSI code page (932).
    std::string expected =
        "[MODE]\r\nMULTI=0\r\nCOUNT=1\r\n[PROGRAM]\r\nDATA_PATH=/card/表.BIN\r\n";
    EXPECT_EQ(ReadText(path), kPathSeparator == '\\' ? Utf8ToCp932(expected) : expected);
    EXPECT_EQ(Get("program", "data_path"), "/card/表.BIN");
}

TEST_F(ProfileTest, WriteReplacesOneKeyAndKeepsEveryOtherLine) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so nothing below runs on Windows.
    GTEST_SKIP() << "the system's functions rewrite the other lines (see settings_store_win32.cpp)";
#endif
    // y=2 has no line end on purpose: the write to [A] must leave it so, and the later z=4 must
    // end that line first, or the two would join as y=2z=4.
    const std::string before =
        "; head comment\r\n[A]\r\nx = 1\r\n; comment in A\r\n  Key = old  \r\n\r\n[B]\r\ny=2";
    WriteText(path, before);
    // The whole line is replaced: the blanks around Key and its value go, but the file's spelling
    // of the name stays.
    ASSERT_TRUE(WriteProfileString("a", "KEY", "new", path));
    EXPECT_EQ(ReadText(path),
              "; head comment\r\n[A]\r\nx = 1\r\n; comment in A\r\nKey=new\r\n\r\n[B]\r\ny=2");
    ASSERT_TRUE(WriteProfileString("A", "added", "3", path));
    ASSERT_TRUE(WriteProfileString("B", "z", "4", path));
    EXPECT_EQ(ReadText(path),
              "; head comment\r\n[A]\r\nx = 1\r\n; comment in "
              "A\r\nKey=new\r\nadded=3\r\n\r\n[B]\r\ny=2\r\nz=4\r\n");
}

TEST_F(ProfileTest, KeepsLfLineEnds) {
#ifdef _WIN32
    GTEST_SKIP() << "the system's functions rewrite the other lines (see settings_store_win32.cpp)";
#endif
    // The added line must take the line end that the file already uses, not the CR LF of a new
    // file.
    WriteText(path, "[A]\nk=v\n");
    ASSERT_TRUE(WriteProfileString("A", "n", "1", path));
    EXPECT_EQ(ReadText(path), "[A]\nk=v\nn=1\n");
}

TEST_F(ProfileTest, AFailedWriteLeavesTheOldFileWhole) {
    const std::string before = "[MODE]\r\nMULTI=1\r\nCOUNT=12\r\n";
    // The store reads the old file (open 1, read, close 1), then writes the new one beside it
    // (open 2, write, close 2) and renames it into place. A failure at any step keeps the old
    // file; one while reading it must not lead to a file that lost the other keys.
    struct Case {
        FileStep step;
        // Counts the calls of that step from 1, which tells the old file's open from the new
        // one's.
        int nth;
    };
    const Case cases[] = {{FileStep::Open, 1},  {FileStep::Read, 1},  {FileStep::Close, 1},
                          {FileStep::Open, 2},  {FileStep::Write, 1}, {FileStep::Close, 2},
                          {FileStep::Rename, 1}};
    for (const Case& c : cases) {
        // The old text is put back before the fault is set, so that the counting starts at the
        // store's own first open.
        WriteText(path, before);
        FileFault fault(
            c.step,
            c.step == FileStep::Open ? FileErrorKind::AccessDenied : FileErrorKind::DiskFull,
            c.nth);
        ScopedFileFaults scope(fault);
        EXPECT_FALSE(WriteProfileString("MODE", "COUNT", "5", path))
            << FileStepName(c.step) << c.nth;
        EXPECT_EQ(ReadText(path), before) << FileStepName(c.step) << c.nth;
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"Utaba.ini"}));
}

// Several keys go into the file in one replacement: the new file is renamed once, and a failure
// at any step (or a value that cannot be written) leaves every old value.
TEST_F(ProfileTest, SeveralKeysAreWrittenInOneReplacement) {
    const std::string before = "[MODE]\r\nMULTI=0\r\nCOUNT=3\r\n[OTHER]\r\nKEPT=1\r\n";
    const ProfileEntry entries[] = {{"MODE", "MULTI", "1"}, {"MODE", "COUNT", "9"}};
    WriteText(path, before);
    {
        // Made without arguments, it fails nothing and only records the steps taken while the
        // scope lives.
        FileFault record;
        ScopedFileFaults scope(record);
        ASSERT_TRUE(WriteProfileStrings(entries, path));
        // Two separate writes would rename twice, and a failure between them would leave one new
        // value beside one old.
        EXPECT_EQ(std::count_if(record.Steps().begin(), record.Steps().end(),
                                [](const FileStepRecord& r) { return r.step == FileStep::Rename; }),
                  1);
    }
    EXPECT_EQ(GetProfileInt("MODE", "MULTI", -1, path), 1);
    EXPECT_EQ(GetProfileInt("MODE", "COUNT", -1, path), 9);
    EXPECT_EQ(GetProfileInt("OTHER", "KEPT", -1, path), 1);

    for (FileStep step : {FileStep::Write, FileStep::Flush, FileStep::Rename}) {
        WriteText(path, before);
        FileFault fault(step, FileErrorKind::DiskFull);
        ScopedFileFaults scope(fault);
        EXPECT_FALSE(WriteProfileStrings(entries, path)) << FileStepName(step);
        EXPECT_EQ(ReadText(path), before) << FileStepName(step);
    }
    // The first entry is good and the second is not: its line break would put X=1 in the file as a
    // key of its own. Both must be refused, so MULTI stays 0. The file still holds the old text
    // from the last round of the loop.
    const ProfileEntry broken[] = {{"MODE", "MULTI", "1"}, {"MODE", "COUNT", "9\r\nX=1"}};
    EXPECT_FALSE(WriteProfileStrings(broken, path));
    EXPECT_EQ(ReadText(path), before);
}

TEST_F(ProfileTest, AnUnreadableFileReadsAsMissing) {
    WriteText(path, "[S]\r\nk=v\r\n");
    // A read cannot report the error: the caller sees only the default, though k=v is on disk. A
    // write must not treat such a file as empty, or the other keys would be lost.
    FileFault fault(FileStep::Read, FileErrorKind::HardIO);
    ScopedFileFaults scope(fault);
    EXPECT_EQ(Get("S", "k"), "def");
}

}  // namespace
}  // namespace utaba

namespace utaba {
namespace {

TEST(ProfileText, ALoneCarriageReturnEndsNoLine) {
    // Found by fuzzing: a file that ends in "[MODE" and a CR. The edit must read back.
    for (std::string content : {"[MODE\r", "[MODE]\r", "[MODE]\rCOUNT=3", "[MODE]\r\nCOUNT=3\r",
                                "\n[PROGRAM]\nDATA_PATH=x\r", "[P]\r\nDATA_PATH=/card/S\r"}) {
        // Where the content has no [MODE] section this adds one, after a value that ends in a lone
        // CR. The line end put there must not change how that value reads.
        const std::string edited = SetProfileValue(content, "MODE", "COUNT", "12");
        EXPECT_EQ(FindProfileValue(edited, "MODE", "COUNT"), "12") << edited;
        // Every other value reads as it did.
        EXPECT_EQ(FindProfileValue(edited, "PROGRAM", "DATA_PATH"),
                  FindProfileValue(content, "PROGRAM", "DATA_PATH"));
        // Compared with the unedited content, not with fixed text, so that contents without the
        // key are covered too: both lookups must then give the same result.
        EXPECT_EQ(FindProfileValue(edited, "P", "DATA_PATH"),
                  FindProfileValue(content, "P", "DATA_PATH"));
    }
}

}  // namespace
}  // namespace utaba
