#include "platform/win32/progress.h"

#include <commctrl.h>

#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/win32/dialog_template.h"
#include "platform/win32/layout.h"
#include "platform/win32/system_dlls.h"
#include "res/messages.h"
#include "toolkit/app_paths.h"

namespace utaba::win32 {
namespace {

constexpr UINT_PTR kStepTimer = 1;
constexpr UINT kStepMs = 100;

// The progress window. A copy does not say how far it is, so the bar steps on a timer and
// starts over once it is full. The user cannot end it: it has no close box, and Alt+F4 or
// Escape (WM_CLOSE, IDCANCEL) do nothing.
INT_PTR CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    switch (msg) {
        case WM_INITDIALOG:
            ::SendDlgItemMessageW(hwnd, kProgressBar, PBM_SETRANGE32, 0, 100);
            ::SendDlgItemMessageW(hwnd, kProgressBar, PBM_SETSTEP, 5, 0);
            ::SetTimer(hwnd, kStepTimer, kStepMs, nullptr);
            return FALSE;  // no control takes the focus
        case WM_TIMER:
            ::SendDlgItemMessageW(hwnd, kProgressBar, PBM_STEPIT, 0, 0);
            return TRUE;
        case WM_COMMAND:
        case WM_CLOSE:
            return TRUE;
        case WM_DESTROY:
            ::KillTimer(hwnd, kStepTimer);
            return FALSE;
        default:
            return FALSE;
    }
}

// Dispatches every message waiting for this thread. A WM_QUIT is kept in `quit` for later.
void DispatchWaiting(std::optional<WPARAM>& quit) {
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = msg.wParam;
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

class EventHandle {
  public:
    EventHandle() : handle_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~EventHandle() {
        if (handle_)
            ::CloseHandle(handle_);
    }
    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;
    HANDLE Get() const { return handle_; }

  private:
    HANDLE handle_;
};

// The work on a thread of its own; its event is set once the work has returned or thrown.
class Worker {
  public:
    // Starts `work`; false (nothing started) when no event or no thread could be had.
    bool Start(const std::function<void()>& work) {
        if (!ended_.Get())
            return false;
        try {
            thread_ = std::thread([this, &work] {
                try {
                    work();
                } catch (...) {
                    failure_ = std::current_exception();
                }
                ::SetEvent(ended_.Get());
            });
        } catch (const std::system_error&) {
        }
        return thread_.joinable();
    }
    HANDLE Ended() const { return ended_.Get(); }
    void Join() { thread_.join(); }
    // Throws again what the work threw, if it did.
    void RethrowFailure() {
        if (failure_)
            std::rethrow_exception(failure_);
    }

  private:
    EventHandle ended_;
    std::exception_ptr failure_;
    std::thread thread_;
};

// The owner while the work runs. It is disabled, so the system drops the user's clicks, keys and
// close box; its messages still come, so it paints.
class BusyOwner {
  public:
    BusyOwner(HWND owner, bool& busy) : owner_(owner), busy_(busy) {
        busy_ = true;
        focus_ = ::GetFocus();  // given back if disabling the window took it away
        wasEnabled_ = ::EnableWindow(owner_, FALSE) == 0;
    }
    BusyOwner(const BusyOwner&) = delete;
    BusyOwner& operator=(const BusyOwner&) = delete;

    // Dispatches every message waiting for this thread. A WM_QUIT is kept for Finish.
    void Dispatch() { DispatchWaiting(quit_); }

    // The progress window over the owner, saying that `text` is being copied.
    void ShowProgress(const std::string& text) {
        const INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
        win32::LoadCommonControls(&icc);
        const std::vector<uint32_t> tpl = BuildProgressTemplate(
            ApplicationName(), res::FormatText(res::LoadText(res::kTextCopying), text));
        progress_ = ::CreateDialogIndirectParamW(
            Instance(), reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), owner_, &ProgressProc, 0);
        if (progress_) {
            CentreOver(progress_, owner_);
            ::ShowWindow(progress_, SW_SHOW);
            ::UpdateWindow(progress_);
        }
    }

    // Once the work has ended: the owner back as it was, the worker joined, a WM_QUIT that came
    // meanwhile posted again.
    void Finish(Worker& worker) {
        // What was posted meanwhile is dropped now rather than delivered afterwards.
        DispatchWaiting(quit_);
        // The owner first, so that it becomes the active window again when the progress
        // window goes.
        if (wasEnabled_)
            ::EnableWindow(owner_, TRUE);
        if (progress_)
            ::DestroyWindow(progress_);
        if (focus_ && ::GetFocus() != focus_ && ::IsWindow(focus_) && ::GetActiveWindow() == owner_)
            ::SendMessageW(owner_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus_), TRUE);
        busy_ = false;
        worker.Join();
        if (quit_)
            ::PostQuitMessage(static_cast<int>(*quit_));
    }

  private:
    HWND owner_;
    bool& busy_;
    HWND focus_ = nullptr;
    bool wasEnabled_ = false;
    HWND progress_ = nullptr;
    std::optional<WPARAM> quit_;
};

// Dispatches the owner's messages until the work has ended; the progress window comes once the
// work has run for kProgressDelayMs.
void WaitForWork(Worker& worker, BusyOwner& owner, const std::string& text) {
    const ULONGLONG showAt = ::GetTickCount64() + kProgressDelayMs;
    bool shown = false;
    for (;;) {
        DWORD timeout = INFINITE;
        if (!shown) {
            const ULONGLONG now = ::GetTickCount64();
            timeout = now >= showAt ? 0 : static_cast<DWORD>(showAt - now);
        }
        HANDLE handle = worker.Ended();
        const DWORD wait = ::MsgWaitForMultipleObjects(1, &handle, FALSE, timeout, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0)
            return;
        if (wait == WAIT_FAILED) {
            ::WaitForSingleObject(handle, INFINITE);
            return;
        }
        if (wait == WAIT_TIMEOUT && !shown) {
            shown = true;
            owner.ShowProgress(text);
        }
        owner.Dispatch();
    }
}

}  // namespace

void RunWithProgress(HWND owner, const std::string& text, const std::function<void()>& work,
                     bool& busy) {
    Worker worker;
    if (!worker.Start(work)) {
        work();  // no thread to be had: the work runs here, without a window
        return;
    }
    BusyOwner busyOwner(owner, busy);
    try {
        WaitForWork(worker, busyOwner, text);
    } catch (...) {
        ::WaitForSingleObject(worker.Ended(), INFINITE);
        busyOwner.Finish(worker);
        throw;
    }
    busyOwner.Finish(worker);
    worker.RethrowFailure();
}

}  // namespace utaba::win32
