// Starts a program, waits until its first window is up and idle, prints how long that took in
// milliseconds, then closes the program. Usage: startup_probe program.exe [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Posts rather than sends WM_CLOSE, so a program that is busy or showing a modal dialog cannot
// block the probe.
static BOOL CALLBACK CloseWindowsOf(HWND hwnd, LPARAM pid) {
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == static_cast<DWORD>(pid))
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    // TRUE keeps the enumeration going, so each top-level window of the process gets the message.
    return TRUE;
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
    const int runs = argc > 2 ? _wtoi(argv[2]) : 5;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // The quotes keep a path with spaces in one piece; CreateProcessW may write to the command
        // line, hence the mutable string.
        std::wstring cmd = L"\"" + std::wstring(argv[1]) + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        LARGE_INTEGER f, t0, t1;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&t0);
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                            &pi))
            return 1;
        WaitForInputIdle(pi.hProcess, 30000);
        QueryPerformanceCounter(&t1);
        times.push_back(1000.0 * double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart));
        // Asks again every 50 ms, up to 100 times or about 5 seconds, since new windows may appear
        // while others close.
        for (int k = 0; k < 100 && WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT; ++k)
            EnumWindows(CloseWindowsOf, static_cast<LPARAM>(pi.dwProcessId));
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // Sorted, the middle element is the median: index 2 of 5 runs, and also index 2, the upper
    // middle, of 4.
    std::sort(times.begin(), times.end());
    std::printf("%.0f ms (median of %d, fastest %.0f ms)\n", times[times.size() / 2], runs,
                times.front());
    return 0;
}
