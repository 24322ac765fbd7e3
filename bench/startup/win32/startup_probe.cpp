// Starts programs in turns and prints, for each round, how long each took until its first
// window was up and idle, in milliseconds, then closes it. In each round every program starts
// once, and the order turns from round to round, so that a change of the machine's load falls on
// all of them alike. One round first warms the caches and is not printed.
// Usage: startup_probe rounds program.exe [program.exe ...]
//   prints one line per round: the programs' times in the order given, separated by spaces
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

static BOOL CALLBACK CloseWindowsOf(HWND hwnd, LPARAM pid) {
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == static_cast<DWORD>(pid))
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}

// Milliseconds from the start of `program` until its first window is idle; -1 when it cannot
// be started.
static double TimeStart(const wchar_t* program) {
    std::wstring cmd = L"\"" + std::wstring(program) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return -1;
    WaitForInputIdle(pi.hProcess, 30000);
    QueryPerformanceCounter(&t1);
    for (int k = 0; k < 100 && WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT; ++k)
        EnumWindows(CloseWindowsOf, static_cast<LPARAM>(pi.dwProcessId));
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 1000.0 * double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart);
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return 2;
    const int rounds = _wtoi(argv[1]);
    const int programs = argc - 2;
    std::vector<double> times(static_cast<size_t>(programs));
    for (int round = -1; round < rounds; ++round) {
        for (int k = 0; k < programs; ++k) {
            const int which = (k + (round < 0 ? 0 : round)) % programs;
            times[static_cast<size_t>(which)] = TimeStart(argv[2 + which]);
            if (times[static_cast<size_t>(which)] < 0)
                return 1;
        }
        if (round < 0)
            continue;
        for (int k = 0; k < programs; ++k)
            std::printf(k ? " %.1f" : "%.1f", times[static_cast<size_t>(k)]);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
