/*
 * Builds a quoted command line, starts the child on the caller's handles and blocks until it ends.
 */
#include "support/win32_process.h"

#ifdef _WIN32
namespace utaba::testing {
namespace {

// One argument quoted as the C runtime splits a command line: backslashes are literal unless
// they stand before a quote.
std::wstring Quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote, so one backslash
        // and a quote become three and a quote.
        if (c == L'"') {
            out.append(slashes * 2 + 1, L'\\');
        } else {
            out.append(slashes, L'\\');
        }
        slashes = 0;
        out += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled; otherwise the last would
    // escape it.
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace

std::wstring CommandLineOf(const std::string& program, const std::vector<std::string>& args) {
    std::wstring line = Quoted(win32::Widen(program));
    for (const std::string& arg : args)
        line += L" " + Quoted(win32::Widen(arg));
    return line;
}

int RunWithHandles(const std::string& program, const std::vector<std::string>& args,
                   const std::string& cwd, HANDLE in, HANDLE out, HANDLE err, DWORD flags) {
    std::wstring line = CommandLineOf(program, args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    const std::wstring folder = win32::Widen(cwd);
    // CreateProcessW may write to the command line, hence the mutable buffer. Handle inheritance
    // is on because the child needs the three standard handles.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                          folder.c_str(), &si, &pi))
        return -1;
    ::CloseHandle(pi.hThread);
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    // Stays -1 if the exit status cannot be read.
    DWORD code = static_cast<DWORD>(-1);
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

}  // namespace utaba::testing
#endif
