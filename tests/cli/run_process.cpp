/*
 * Binds the child's standard input to the null device and its output and error to two scratch
 * files, waits for it to end, then reads both files into the result. Windows passes inheritable
 * handles to RunWithHandles; elsewhere the child redirects itself between fork and exec.
 */
#include "run_process.h"

#include "support/temp_dir.h"

#ifdef _WIN32
#include "support/win32_process.h"
#include "toolkit/win32/win32_api.h"
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace utaba::testing {
namespace {

#ifdef _WIN32
HANDLE Inheritable(const std::wstring& path, bool write) {
    // TRUE makes the handle inheritable; without it the child could not use it.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::string& scratch) {
    ProcessResult result;
    // The names are fixed, so runs sharing a scratch folder must not overlap.
    const std::string outPath = scratch + "/stdout";
    const std::string errPath = scratch + "/stderr";
#ifdef _WIN32
    HANDLE out = Inheritable(win32::Widen(outPath), true);
    HANDLE err = Inheritable(win32::Widen(errPath), true);
    HANDLE in = Inheritable(L"NUL", false);
    result.exit = RunWithHandles(program, args, cwd, in, out, err, CREATE_NO_WINDOW);
    ::CloseHandle(out);
    ::CloseHandle(err);
    ::CloseHandle(in);
#else
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened before chdir, so a relative scratch path still resolves against the parent's
        // folder.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0)
            ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The program comes first and a null ends the list: {"--utf8"} becomes {program, "--utf8",
        // nullptr}.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A child killed by a signal has no exit status, so the result stays -1.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exit = WEXITSTATUS(status);
#endif
    result.out = ReadText(outPath);
    result.err = ReadText(errPath);
    return result;
}

}  // namespace utaba::testing
