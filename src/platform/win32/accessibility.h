// What screen readers are told about the template windows, through the system's accessibility
// service (a COM object).
#pragma once

#include <string>

#include "res/templates.h"
#include "toolkit/win32/win32_api.h"

namespace utaba::win32 {

// COM for this thread while a dialog runs (the accessibility service is a COM object); a thread
// that has COM already keeps its own.
class ComApartment {
  public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool ok_;
};

// Names each edit and list of `dialog` by its label through the system's accessibility service
// (dynamic annotation). The system's own rule, the static text just before a control, would leave
// some of them unnamed or misnamed, since the template's order is its tab order.
void NameControls(HWND dialog, const res::DialogTemplate& t);

// Takes the names away again when the window goes, as the service asks.
void ForgetNames(HWND dialog, const res::DialogTemplate& t);

// Called with each control that a host names for the system's accessibility service, the name
// and the service's answer. For tests: where the system does not keep the names (Wine's service
// answers E_NOTIMPL), they cannot be read back. None by default.
using AccessibleNameObserver = void (*)(HWND item, const std::wstring& name, long result);
void ObserveAccessibleNames(AccessibleNameObserver observer);

}  // namespace utaba::win32
