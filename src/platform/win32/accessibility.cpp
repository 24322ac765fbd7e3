/*
 * Attaches accessible names to a dialog's controls and removes them again. NameControls and
 * ForgetNames each create the accessibility service for the length of the call and pick controls
 * by the same test, a non-empty AccessibleNameOf, so the names cleared are the ones set. Both need
 * COM on the calling thread, which a ComApartment around the dialog's life provides.
 */
#include "platform/win32/accessibility.h"

#include <ole2.h>
// The identifiers of the accessibility service are defined here, not taken from a library.
#include <initguid.h>
#include <oleacc.h>

namespace utaba::win32 {
namespace {

AccessibleNameObserver g_nameObserver = nullptr;

}  // namespace

ComApartment::ComApartment()
    : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
    // Only a successful CoInitializeEx may be balanced; S_FALSE, for a thread already initialised
    // this way, counts as success too.
    if (ok_)
        ::CoUninitialize();
}

void NameControls(HWND dialog, const res::DialogTemplate& t) {
    IAccPropServices* service = nullptr;
    const HRESULT made =
        ::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IAccPropServices, reinterpret_cast<void**>(&service));
    for (const res::ControlTemplate& c : t.controls) {
        const std::string name = res::AccessibleNameOf(t, c.id);
        HWND item = name.empty() ? nullptr : ::GetDlgItem(dialog, c.id);
        if (!item)
            continue;
        const std::wstring wide = Widen(name);
        // Without a service the observer still hears of each named control, with the creation
        // error as its result.
        HRESULT result = made;
        if (service)
            result = service->SetHwndPropStr(item, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                             PROPID_ACC_NAME, wide.c_str());
        if (g_nameObserver)
            g_nameObserver(item, wide, result);
    }
    if (service)
        service->Release();
}

void ForgetNames(HWND dialog, const res::DialogTemplate& t) {
    IAccPropServices* service = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IAccPropServices, reinterpret_cast<void**>(&service))))
        return;
    // ClearHwndProps takes an array of properties; this is an array of one.
    MSAAPROPID name = PROPID_ACC_NAME;
    for (const res::ControlTemplate& c : t.controls) {
        HWND item = res::AccessibleNameOf(t, c.id).empty() ? nullptr : ::GetDlgItem(dialog, c.id);
        if (item)
            service->ClearHwndProps(item, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &name, 1);
    }
    service->Release();
}

void ObserveAccessibleNames(AccessibleNameObserver observer) {
    g_nameObserver = observer;
}

}  // namespace utaba::win32
