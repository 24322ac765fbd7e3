// Code page 932 conversion: one table run against iconv on Linux and the system's tables on
// Windows, so a word file reads the same on both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "toolkit/text.h"

#ifdef _WIN32
#include "toolkit/win32/win32_api.h"
#endif

namespace utaba {
namespace {

struct Case {
    const char* what;
    std::string cp932;
    std::string utf8;
};

const Case kToUtf8[] = {
    {"ASCII", "Ninshiki,23", "Ninshiki,23"},
    {"hiragana", "\x82\xA0\x82\xA2", "あい"},
    {"half-width katakana", "\xB1\xDD", "ｱﾝ"},
    {"wave dash of code page 932", "\x81\x60", "～"},  // U+FF5E, not U+301C
    {"second byte 5C", "\x95\x5C\x8E\xA6", "表示"},
    {"NEC special", "\x87\x40", "①"},
    {"IBM extension", "\xFA\x40", "ⅰ"},
    {"user-defined area", "\xF0\x40", "\xEE\x80\x80"},  // U+E000
    // The single bytes outside Shift-JIS that Windows maps: U+0080 and private-use characters.
    {"0x80",
     "a\x80"
     "b",
     "a\u0080b"},
    {"0xA0", "\xA0", "\uF8F0"},
    {"0xFD to 0xFF", "\xFD\xFE\xFF", "\uF8F1\uF8F2\uF8F3"},
    {"0xFF after a lead byte is not its trail byte", "\x82\xFF", "\uFFFD\uF8F3"},
    {"0xA0 as a trail byte is part of a character", "\x82\xA0\xA0", "あ\uF8F0"},
    {"unassigned double byte", "\x85\x40z", "\uFFFDz"},
    {"bad trail byte that is a character", "\x82\x20x", "\uFFFD x"},
    {"lead byte at the end", "ab\x82", "ab\uFFFD"},
    {"empty", "", ""},
};

TEST(Cp932ToUtf8, ConvertsAndReplacesWhatIsNotCodePage932) {
    for (const Case& c : kToUtf8) {
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.what;
        EXPECT_EQ(Cp932ToUtf8BySystem(c.cp932), c.utf8) << c.what;
    }
}

std::string Hex(std::string_view bytes) {
    std::string text;
    for (const char b : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned char>(b));
        text += digits;
    }
    return text;
}

// The table against the system's converter (iconv here, the system's code page tables on
// Windows): every byte and every pair alone and between letters, then texts of random bytes
// that are mostly lead and trail bytes, where a bad pair decides where the next character
// starts.
TEST(Cp932ToUtf8, TableGivesWhatTheSystemsConverterGives) {
    int differences = 0;
    const auto same = [&](const std::string& cp932) {
        const std::string table = Cp932ToUtf8(cp932), system = Cp932ToUtf8BySystem(cp932);
        if (table != system && ++differences <= 20)
            ADD_FAILURE() << Hex(cp932) << "gives " << Hex(table) << "by the table, " << Hex(system)
                          << "by the system";
    };
    for (int b = 0; b < 256; ++b) {
        same(std::string(1, static_cast<char>(b)));
        for (int t = 0; t < 256; ++t) {
            const std::string pair{static_cast<char>(b), static_cast<char>(t)};
            same(pair);
            same("a" + pair + "z");
        }
    }
    uint32_t seed = 932;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const unsigned char picks[] = {0x81, 0x82, 0x9F, 0xE0, 0xFC, 0x40, 0x7F, 0xA0,
                                   0xFD, 0x20, 0x0A, 0x00, 0x5C, 0x80, 0xFF};
    for (int k = 0; k < 20000; ++k) {
        std::string text(next() % 12, '\0');
        for (char& c : text)
            c = static_cast<char>(next() % 2 ? picks[next() % std::size(picks)] : next() & 0xFF);
        same(text);
    }
    EXPECT_EQ(differences, 0);
}

TEST(Utf8ToCp932, ConvertsAndMarksWhatCodePage932Lacks) {
    const Case cases[] = {
        {"Japanese", "\x83\x65\x83\x93\x83\x7C\x95\x5C", "テンポ表"},
        {"wave dash", "\x81\x60", "～"},
        {"the extra single bytes back", "\x80\xA0\xFD\xFE\xFF", "\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
        {"no look-alike for a missing letter", "caf?", "café"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.what;
}

#ifdef _WIN32
// The program's texts are UTF-8; the wide calls get UTF-16; the system's own narrow calls
// (which nothing here uses, but a test relies on) work in the ANSI code page, which must be 932
// for the Japanese tool.
TEST(WindowsText, RunsWithCodePage932AndConvertsToUtf16) {
    EXPECT_EQ(::GetACP(), 932u);
    EXPECT_EQ(win32::Widen("表示"), L"\u8868\u793A");
    EXPECT_EQ(win32::Narrow(L"\u8868\u793A"), "表示");
    EXPECT_EQ(win32::Widen("a\xFF"
                           "b"),
              L"a\uFFFDb");
    EXPECT_EQ(win32::Narrow(std::wstring(L"a") + wchar_t(0xD800) + L"b"), "a\uFFFDb");
}
#endif

}  // namespace
}  // namespace utaba
