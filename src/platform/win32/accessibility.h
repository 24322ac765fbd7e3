// What screen readers are told about the template windows, through the system's accessibility
// service (a COM object).
#pragma once

#include <string>
#include <vector>

#include "res/messages.h"
#include "res/templates.h"
#include "toolkit/win32/win32_api.h"

namespace utaba::win32 {

// COM for this thread while a dialog runs (the accessibility service and the system's file and
// folder choosers are COM clients); a thread that has COM already keeps its own. COM starts on
// the first NeedCom of the outermost one's life, not before: a start that never needs it
// never pays for it. While the outermost one lasts, the accessibility service is made once for
// the thread and kept, not made again for every property told.
class ComApartment {
  public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool keepsService_ = false;
};

// Starts COM on this thread, single-threaded, if a ComApartment is open here and COM was not
// started for it yet; it lasts until the outermost ComApartment ends. What needs COM calls it
// first. Nothing outside a ComApartment.
void NeedCom();

// Tells the system's accessibility service about the controls of `dialog`, built from template
// `t` (dynamic annotation). The system's own rule, the static text just before a control, would
// leave some of them unnamed or misnamed, since the template's order is its tab order.
// - each edit and list is named by its label;
// - an edit's description is the text that follows it on its row (its unit, "×0.1秒") and the
//   name of the group box around it, unless its own name carries that already ("テンポ その他");
//   a radio button's description is its group's name;
// - a group box without a caption is named by the check box in it, which switches its fields;
// - a picture (the about box's icon) is named as the kind of box it shows, a notice.
// Until a client (a screen reader) asks a window of the thread for its accessible object, what
// the dialogs' hosts tell (here, TellListValue, DescribeControl) is kept, the last text of each
// window and property, and the dialog and its items are watched for the question: the first
// one tells the service all that waits before the system answers it, and from then on the
// thread's windows are told at once. A start without a client never loads the service.
// `items` are the dialog's items in their order (ItemsOf).
void NameControls(HWND dialog, const res::DialogTemplate& t, const std::vector<HWND>& items);

// Takes the names away again when the window goes, as the service asks.
void ForgetNames(HWND dialog, const res::DialogTemplate& t);

// Tells a list's shown entry as `value` (a colour by its value, "他 (赤 16、緑 32、青 48)"), or
// takes the value away again when it is empty, so that the entry's text is heard (observed as
// an empty value).
void TellListValue(HWND list, const std::wstring& value);

// Tells `text` as the accessible description of control `item` (an empty text takes it away).
void DescribeControl(HWND item, const std::wstring& text);

// A colour as a screen reader tells it: "赤 16、緑 32、青 48".
std::wstring ColourValueText(COLORREF colour);

// Tells message box `box` (the system's) as an alert, with its icon named by the kind of box
// that `icon` shows (警告, 情報, 質問, エラー) and that kind as the box's description. Nothing
// for a box without an icon.
void DescribeMessageBox(HWND box, res::Icon icon);
void ForgetMessageBox(HWND box);

// What a host tells the accessibility service of a window: its name, description, value or
// role (the role as its number, in text).
enum class AccessibleProperty { Name, Description, Value, Role };

// Called with each window that a host tells the system's accessibility service about, what it
// told and the service's answer. For tests: where the system does not keep the properties
// (Wine's service answers E_NOTIMPL), they cannot be read back. None by default. While one is
// set, the hosts tell at once, as after a client's question; one set later sees what waits when
// a client asks.
using AccessibleNameObserver = void (*)(HWND item, AccessibleProperty what,
                                        const std::wstring& text, long result);
void ObserveAccessibleNames(AccessibleNameObserver observer);

}  // namespace utaba::win32
