#include "platform/cli/console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "res/messages.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "toolkit/win32/win32_api.h"
#endif

namespace utaba::cli {
namespace {

#ifdef _WIN32
// The encodings of standard output and standard error where they are files or pipes.
Encoding g_outEncoding = Encoding::kCodePage;
Encoding g_errEncoding = Encoding::kCodePage;

// Wide characters per console write: older consoles refuse a write of more than 64 KB.
constexpr size_t kConsoleChunk = 8192;

// Writes `text` to `handle` as wide characters when it is a console; false when it is not.
bool WriteToConsole(HANDLE handle, std::string_view text) {
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return false;
    const std::wstring wide = win32::Widen(text);
    size_t at = 0;
    while (at < wide.size()) {
        size_t n = std::min(wide.size() - at, kConsoleChunk);
        if (at + n < wide.size() && n > 1 && IS_HIGH_SURROGATE(wide[at + n - 1]))
            --n;  // a character is never split between two writes
        DWORD written = 0;
        if (!::WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(n), &written, nullptr) ||
            written == 0)
            break;
        at += written;
    }
    return true;
}

// The code page of text that goes to a file or a pipe: the console's output code page, or the
// ANSI code page when the program has no console.
UINT FileCodePage() {
    const UINT console = ::GetConsoleOutputCP();
    return console != 0 ? console : ::GetACP();
}

// `text` (UTF-8) in code page `codePage`. A character that the code page cannot hold becomes the
// code page's default character ("?"), never a look-alike (no best fit) and never nothing. A code
// page that the system cannot convert to gets the UTF-8 bytes.
std::string InCodePage(std::string_view text, UINT codePage) {
    if (codePage == CP_UTF8 || text.empty())
        return std::string(text);
    const std::wstring wide = win32::Widen(text);
    const int units = static_cast<int>(wide.size());
    // Some code pages (the ISO-2022 ones, UTF-7, ...) take no flags.
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    int size =
        ::WideCharToMultiByte(codePage, flags, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0 && ::GetLastError() == ERROR_INVALID_FLAGS) {
        flags = 0;
        size = ::WideCharToMultiByte(codePage, flags, wide.data(), units, nullptr, 0, nullptr,
                                     nullptr);
    }
    if (size <= 0)
        return std::string(text);
    std::string bytes(static_cast<size_t>(size), '\0');
    size = ::WideCharToMultiByte(codePage, flags, wide.data(), units, bytes.data(), size, nullptr,
                                 nullptr);
    if (size <= 0)
        return std::string(text);
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}
#endif

void Write(std::FILE* stream, std::string_view text) {
#ifdef _WIN32
    std::fflush(stream);
    const bool out = stream == stdout;
    if (WriteToConsole(::GetStdHandle(out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), text))
        return;
    if ((out ? g_outEncoding : g_errEncoding) == Encoding::kCodePage) {
        const std::string bytes = InCodePage(text, FileCodePage());
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::fflush(stream);
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

void PrepareConsole([[maybe_unused]] Encoding out, [[maybe_unused]] Encoding err) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    g_outEncoding = out;
    g_errEncoding = err;
#endif
}

void WriteOutAsUtf8() {
#ifdef _WIN32
    g_outEncoding = Encoding::kUtf8;
#endif
}

bool Utf8ByEnvironment() {
    const char* value = std::getenv("UTABA_CARD_UTF8");
    return value && std::string_view(value) == "1";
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

std::string MessageText(int id, const std::string& arg1, const std::string& arg2) {
    std::string joined;
    for (char c : res::LoadText(id)) {
        if (c != '\n')
            joined += c;
    }
    return res::FormatText(joined, OneLine(arg1), OneLine(arg2));
}

void Message(int id, const std::string& arg1, const std::string& arg2) {
    WriteErr(MessageText(id, arg1, arg2) + "\n");
}

}  // namespace utaba::cli
