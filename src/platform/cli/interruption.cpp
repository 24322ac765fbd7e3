#include "platform/cli/interruption.h"

#include <atomic>
#include <utility>

#ifdef _WIN32
#include "toolkit/win32/win32_api.h"
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace utaba::cli {
namespace {

// The signal (or console event, plus one) that came, 0 while none did. Lock-free, so a signal
// handler may set it.
std::atomic<int> g_interruption{0};
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef _WIN32
std::atomic<bool> g_stepRunning{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            g_interruption = static_cast<int>(event) + 1;
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The process ends once this returns: the step first removes its new file.
            g_interruption = static_cast<int>(event) + 1;
            for (int i = 0; i < 400 && g_stepRunning; ++i)
                ::Sleep(10);
            return TRUE;
        default:
            return FALSE;
    }
}
#else
struct sigaction g_oldInt;
struct sigaction g_oldTerm;

extern "C" void OnSignal(int signal) {
    g_interruption = signal;
}
#endif

}  // namespace

InterruptibleStep::InterruptibleStep() {
    g_interruption = 0;
#ifdef _WIN32
    g_stepRunning = true;
    ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the copy's calls go on; it asks between two pieces
    // A signal that the program was started to ignore (nohup, a background job) stays ignored.
    for (auto [signal, old] : {std::pair{SIGINT, &g_oldInt}, std::pair{SIGTERM, &g_oldTerm}}) {
        sigaction(signal, nullptr, old);
        if (old->sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
#endif
}

InterruptibleStep::~InterruptibleStep() {
#ifdef _WIN32
    ::SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
    g_stepRunning = false;
#else
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
#endif
}

bool InterruptibleStep::Interrupted() {
    return g_interruption != 0;
}

std::string InterruptibleStep::Reason() {
    const int what = g_interruption;
#ifdef _WIN32
    switch (what - 1) {
        case CTRL_C_EVENT:
            return "interrupted by Ctrl-C";
        case CTRL_BREAK_EVENT:
            return "interrupted by Ctrl-Break";
        default:
            return "interrupted: the console was closed";
    }
#else
    switch (what) {
        case SIGINT:
            return "interrupted by SIGINT";
        case SIGTERM:
            return "interrupted by SIGTERM";
        default:
            return "interrupted";
    }
#endif
}

bool ErrorIsTerminal() {
#ifdef _WIN32
    DWORD mode = 0;
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

}  // namespace utaba::cli
