#include "platform/win32/progress.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/win32/dialog_template.h"
#include "platform/win32/layout.h"
#include "platform/win32/system_dlls.h"
#include "res/messages.h"
#include "res/templates.h"
#include "toolkit/app_paths.h"

namespace utaba::win32 {
namespace {

constexpr UINT_PTR kStepTimer = 1;
constexpr UINT kStepMs = 100;

// How far the work is, told from its thread, and whether the person asked to stop it.
struct SharedProgress {
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> cancelled{false};
};

// Stops the work: キャンセル, Escape (IDCANCEL through the dialog manager) or the close box.
void Cancel(HWND hwnd, SharedProgress& shared) {
    shared.cancelled = true;
    const HWND button = ::GetDlgItem(hwnd, res::kIdCancel);
    if (button && ::IsWindowEnabled(button)) {
        ::SendMessageW(hwnd, WM_NEXTDLGCTL,
                       reinterpret_cast<WPARAM>(::GetDlgItem(hwnd, kProgressBar)), TRUE);
        ::EnableWindow(button, FALSE);  // it is stopping: one press is enough
    }
}

// Shows how far the work is. Until the work tells it, the bar steps on the timer and starts
// over once it is full.
void Update(HWND hwnd, const SharedProgress& shared) {
    const uint64_t total = shared.total;
    if (total == 0) {
        ::SendDlgItemMessageW(hwnd, kProgressBar, PBM_STEPIT, 0, 0);
        return;
    }
    const uint64_t done = std::min<uint64_t>(shared.done, total);
    const int percent = static_cast<int>(done * 100 / total);
    if (static_cast<int>(::SendDlgItemMessageW(hwnd, kProgressBar, PBM_GETPOS, 0, 0)) != percent ||
        ::GetWindowTextLengthW(::GetDlgItem(hwnd, kProgressPercent)) == 0) {
        ::SendDlgItemMessageW(hwnd, kProgressBar, PBM_SETPOS, percent, 0);
        const std::wstring text =
            Widen(res::FormatText(res::LoadText(res::kTextPercent), std::to_string(percent)));
        ::SetDlgItemTextW(hwnd, kProgressPercent, text.c_str());
    }
}

// The progress window. The user ends it only by cancelling the work: キャンセル, Escape, Alt+F4
// and the close box (IDCANCEL, WM_CLOSE) all cancel; the window goes once the work has ended.
INT_PTR CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* shared = reinterpret_cast<SharedProgress*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
        case WM_INITDIALOG:
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
            ::SendDlgItemMessageW(hwnd, kProgressBar, PBM_SETRANGE32, 0, 100);
            ::SendDlgItemMessageW(hwnd, kProgressBar, PBM_SETSTEP, 5, 0);
            ::SetTimer(hwnd, kStepTimer, kStepMs, nullptr);
            Update(hwnd, *reinterpret_cast<SharedProgress*>(lParam));
            return TRUE;  // the focus on キャンセル
        case WM_TIMER:
            if (shared)
                Update(hwnd, *shared);
            return TRUE;
        case WM_COMMAND:
            if (shared && LOWORD(wParam) == res::kIdCancel)
                Cancel(hwnd, *shared);
            return TRUE;
        case WM_CLOSE:
            if (shared)
                Cancel(hwnd, *shared);
            return TRUE;
        case WM_DESTROY:
            ::KillTimer(hwnd, kStepTimer);
            return FALSE;
        default:
            return FALSE;
    }
}

// Dispatches every message waiting for this thread, the progress window's keys through the
// dialog manager (Tab, Enter, Escape). A WM_QUIT is kept in `quit` for later.
void DispatchWaiting(std::optional<WPARAM>& quit, HWND dialog = nullptr) {
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = msg.wParam;
            continue;
        }
        if (dialog && ::IsDialogMessageW(dialog, &msg))
            continue;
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
    bool Start(const ProgressStep& work, SharedProgress& shared) {
        if (!ended_.Get())
            return false;
        try {
            thread_ = std::thread([this, &work, &shared] {
                try {
                    work([&shared](uint64_t done, uint64_t total) {
                        shared.total = total;
                        shared.done = done;
                        return !shared.cancelled;
                    });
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
    void Dispatch() { DispatchWaiting(quit_, progress_); }

    // The progress window over the owner, saying that `text` is being copied and how far
    // `shared` is.
    void ShowProgress(const std::string& text, SharedProgress& shared) {
        const INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
        win32::LoadCommonControls(&icc);
        const std::vector<uint32_t> tpl = BuildProgressTemplate(
            ApplicationName(), res::FormatText(res::LoadText(res::kTextCopying), text),
            res::LoadText(res::kTextCancel));
        progress_ =
            ::CreateDialogIndirectParamW(Instance(), reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()),
                                         owner_, &ProgressProc, reinterpret_cast<LPARAM>(&shared));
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
void WaitForWork(Worker& worker, BusyOwner& owner, const std::string& text,
                 SharedProgress& shared) {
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
            owner.ShowProgress(text, shared);
        }
        owner.Dispatch();
    }
}

}  // namespace

void RunWithProgress(HWND owner, const std::string& text, const ProgressStep& work, bool& busy) {
    SharedProgress shared;
    Worker worker;
    if (!worker.Start(work, shared)) {
        // No thread to be had: the work runs here, without a window.
        work([](uint64_t, uint64_t) { return true; });
        return;
    }
    BusyOwner busyOwner(owner, busy);
    try {
        WaitForWork(worker, busyOwner, text, shared);
    } catch (...) {
        ::WaitForSingleObject(worker.Ended(), INFINITE);
        busyOwner.Finish(worker);
        throw;
    }
    busyOwner.Finish(worker);
    worker.RethrowFailure();
}

}  // namespace utaba::win32
