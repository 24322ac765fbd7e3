#include "platform/cli/console.h"

#include <cstdio>

#include "res/messages.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "toolkit/win32/win32_api.h"
#endif

namespace utaba::cli {
namespace {

#ifdef _WIN32
// On a console the text goes through the wide-character call; anywhere else as UTF-8 bytes.
bool WriteConsoleText(DWORD which, std::string_view text) {
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return false;
    const std::wstring wide = win32::Widen(text);
    DWORD written = 0;
    ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return true;
}
#endif

void Write(std::FILE* stream, std::string_view text) {
#ifdef _WIN32
    std::fflush(stream);
    if (WriteConsoleText(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, text))
        return;
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

void PrepareConsole() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void WriteOut(std::string_view text) {
    Write(stdout, text);
}

void WriteErr(std::string_view text) {
    Write(stderr, text);
}

std::string OneLine(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

void Message(int id, const std::string& arg1, const std::string& arg2) {
    std::string text = res::LoadText(id);
    std::string joined;
    for (char c : text) {
        if (c != '\n')
            joined += c;
    }
    WriteErr(res::FormatText(joined, OneLine(arg1), OneLine(arg2)) + "\n");
}

}  // namespace utaba::cli
