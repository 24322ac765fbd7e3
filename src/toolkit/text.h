// Text and path helpers. Inside the program every text is UTF-8; files from the robot's world
// may be in code page 932 (Shift-JIS with the Windows extensions) and are converted at the
// boundary. Path helpers step character by character in the given encoding, so the second byte
// of a double-byte character (which may be 0x5C, the backslash) is never taken for a separator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utaba {

enum class Encoding { Utf8, Cp932 };

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Converts code page 932 bytes to UTF-8. Never fails: a byte sequence that is not valid code
// page 932 becomes U+FFFD (a lead byte and its trail byte one U+FFFD, unless the trail byte
// could be no trail byte: it then stays a character of its own). Through a table of our own
// (cp932_table.h), made from the system's converter and checked against it by the tests.
std::string Cp932ToUtf8(std::string_view cp932);

// The room that Cp932ToUtf8 needs for `bytes` bytes: each makes at most three bytes of UTF-8,
// and one more byte is written past the last character.
constexpr size_t Cp932Utf8Room(size_t bytes) {
    return 3 * bytes + 1;
}

// Converts as Cp932ToUtf8 does into `out`, which has room for Cp932Utf8Room(cp932.size())
// bytes; returns the number of bytes written.
size_t Cp932ToUtf8(std::string_view cp932, char* out);

// The same conversion through the system's converter (iconv on POSIX, MultiByteToWideChar on
// Windows), which the table was made from: the tests compare the two.
std::string Cp932ToUtf8BySystem(std::string_view cp932);

// Converts UTF-8 to code page 932. A character that code page 932 cannot hold becomes "?".
std::string Utf8ToCp932(std::string_view utf8);

// The five single bytes outside Shift-JIS that Windows' code page 932 still maps to a
// character: 0x80 to U+0080, 0xA0 to U+F8F0 and 0xFD, 0xFE, 0xFF to U+F8F1, U+F8F2, U+F8F3.
// The character's UTF-8 form for such a byte, else empty. Both systems' conversions take these
// from here, so a word file reads the same on Linux as on Windows.
std::string_view Cp932ExtraByteToUtf8(unsigned char byte);
// The byte for the UTF-8 form of one of those five characters, else nothing (0).
unsigned char Cp932ExtraByteFor(std::string_view utf8Char);

// Number of bytes of the character that starts at `text[pos]`: 1 for a single-byte character,
// 2 for a double-byte character of code page 932, 1 to 4 for a well-formed UTF-8 sequence. A
// byte that does not start a well-formed sequence is a character of one byte, so it never
// swallows the bytes after it. Never runs past the end.
size_t CharLength(std::string_view text, size_t pos, Encoding enc = Encoding::Utf8);

// Position of the last character `ch` (an ASCII character) in `text`, stepping character by
// character; std::string_view::npos when there is none.
size_t FindLastChar(std::string_view text, char ch, Encoding enc = Encoding::Utf8);

// The longest prefix of `text` of at most `maxBytes` bytes that ends on a character boundary.
std::string_view CutToBytes(std::string_view text, size_t maxBytes, Encoding enc = Encoding::Utf8);

// The longest prefix of the UTF-8 `text` whose code page 932 form takes at most `maxBytes`
// bytes, ending on a character boundary.
std::string_view CutToCp932Bytes(std::string_view utf8, size_t maxBytes);

// Compares two texts without regard to the case of ASCII letters, character by character: a
// letter that is the second byte of a double-byte character is not folded.
bool EqualsNoCase(std::string_view a, std::string_view b, Encoding enc = Encoding::Utf8);

// Everything before the last separator, without it; empty when there is none.
// "/tools/Utaba" -> "/tools".
std::string FolderOf(std::string_view path, char sep = kPathSeparator,
                     Encoding enc = Encoding::Utf8);

// `folder` and `name` with one separator between them (none added when `folder` is empty or
// ends in one): JoinPath("/card", "SONG_NO.BIN") and JoinPath("/card/", "SONG_NO.BIN") give
// "/card/SONG_NO.BIN".
std::string JoinPath(std::string_view folder, std::string_view name, char sep = kPathSeparator);

// Everything up to and including the last separator; empty when there is none.
// "/card/SONG_DATA.BIN" -> "/card/".
std::string FolderWithSeparator(std::string_view path, char sep = kPathSeparator,
                                Encoding enc = Encoding::Utf8);

// The text after the last separator; the whole path when there is none.
std::string FileNameOf(std::string_view path, char sep = kPathSeparator,
                       Encoding enc = Encoding::Utf8);

// The extension of the file name: from its last "." to the end, the "." included; empty when
// the file name has no ".". A "." in a folder name is not an extension.
std::string ExtensionOf(std::string_view path, char sep = kPathSeparator,
                        Encoding enc = Encoding::Utf8);

// The path without the extension of its file name; the whole path when the file name has no
// ".". "/card/SONG05.BIN" -> "/card/SONG05", "/my.card/SONG05" -> "/my.card/SONG05".
std::string WithoutExtension(std::string_view path, char sep = kPathSeparator,
                             Encoding enc = Encoding::Utf8);

}  // namespace utaba
