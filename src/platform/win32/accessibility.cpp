#include "platform/win32/accessibility.h"

#include "platform/win32/layout.h"
#include "platform/win32/system_dlls.h"

#include <ole2.h>
// The identifiers of the accessibility service are defined here, not taken from a library.
#include <initguid.h>
#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

namespace utaba::win32 {
namespace {

using res::ControlKind;
using res::ControlTemplate;

// Read on the dialogs' thread, set on a test's.
std::atomic<AccessibleNameObserver> g_nameObserver = nullptr;

// The service kept for the thread of the outermost ComApartment while it lasts (see Service):
// under Wine each making of it looks its class up in the registry and costs about 0.4 ms, and a
// start tells a dozen properties. Dialogs run on one thread; the others only read whether they
// are that thread.
struct KeptService {
    std::atomic<DWORD> thread = 0;
    std::atomic<int> apartments = 0;      // ComApartments open on `thread`
    IAccPropServices* service = nullptr;  // used on `thread` only
};
KeptService g_kept;

bool KeepsServiceHere() {
    return g_kept.apartments > 0 && g_kept.thread == ::GetCurrentThreadId();
}

// Whether the service is kept here, with COM started for it first.
bool StartComAndKeep() {
    NeedCom();
    return KeepsServiceHere();
}

HRESULT MakeService(IAccPropServices** service) {
    return MakeComObject(CLSID_AccPropServices, IID_IAccPropServices,
                         reinterpret_cast<void**>(service));
}

// The accessibility service; null where COM has none. Inside a ComApartment on its thread the
// kept one (made on first use, made again while making it fails), elsewhere one of its own,
// released at the end of the scope.
class Service {
  public:
    Service() : kept_(StartComAndKeep()) {
        if (!kept_) {
            made_ = MakeService(&service_);
        } else if (g_kept.service) {
            made_ = S_OK;
        } else {
            made_ = MakeService(&g_kept.service);
            if (FAILED(made_))
                g_kept.service = nullptr;
        }
        if (kept_)
            service_ = g_kept.service;
    }
    ~Service() {
        if (service_ && !kept_)
            service_->Release();
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    void SetText(HWND item, AccessibleProperty what, const std::wstring& text) {
        static constexpr const MSAAPROPID* kIds[] = {&PROPID_ACC_NAME, &PROPID_ACC_DESCRIPTION,
                                                     &PROPID_ACC_VALUE};
        HRESULT result = made_;
        if (service_)
            result = service_->SetHwndPropStr(item, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                              *kIds[static_cast<int>(what)], text.c_str());
        Observe(item, what, text, result);
    }
    void SetRole(HWND item, long role) {
        HRESULT result = made_;
        if (service_) {
            VARIANT value;
            value.vt = VT_I4;
            value.lVal = role;
            result = service_->SetHwndProp(item, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                           PROPID_ACC_ROLE, value);
        }
        Observe(item, AccessibleProperty::Role, std::to_wstring(role), result);
    }
    // Takes the value away; observed as an empty value.
    void ClearValue(HWND item) {
        MSAAPROPID id = PROPID_ACC_VALUE;
        HRESULT result = made_;
        if (service_)
            result = service_->ClearHwndProps(item, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                              &id, 1);
        Observe(item, AccessibleProperty::Value, std::wstring(), result);
    }
    void Clear(HWND item) {
        MSAAPROPID ids[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION, PROPID_ACC_VALUE,
                            PROPID_ACC_ROLE};
        if (service_)
            service_->ClearHwndProps(item, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, ids, 4);
    }

  private:
    static void Observe(HWND item, AccessibleProperty what, const std::wstring& text,
                        HRESULT result) {
        if (const AccessibleNameObserver observer = g_nameObserver)
            observer(item, what, text, result);
    }

    bool kept_;
    IAccPropServices* service_ = nullptr;
    HRESULT made_ = E_FAIL;
};

// What a host tells the service about a window, kept until a client asks for the window's
// objects. A start without a screen reader then never loads the service (oleacc and oleaut32,
// about 2.5 ms of a start under Wine): the system asks a window with WM_GETOBJECT before it
// makes the window's accessible object, whose properties come from what the service was told,
// so telling then gives the client the same names as telling at once.
struct Telling {
    enum class Step { Text, ClearValue };
    HWND item;
    AccessibleProperty what;
    Step step;
    std::wstring text;
};

// The tellings of this thread's windows that wait for a client, in the order they were asked
// for: one per window and property, the last asked for. The windows watched for a client's
// question, each with the window procedure it had. Whether a client has asked this thread's
// windows (then everything is told at once) and whether anything was told, both since the
// thread's outermost ComApartment began (the run of its first dialog).
thread_local std::vector<Telling> t_waiting;
thread_local std::vector<std::pair<HWND, WNDPROC>> t_watched;
thread_local bool t_asked = false;
thread_local bool t_told = false;
// The ComApartments open on this thread, and whether COM was started for the outermost one
// (and with what answer).
thread_local int t_apartments = 0;
thread_local std::optional<HRESULT> t_com;

// Whatever is told now reaches the service at once: a client has asked on this thread, or an
// observer wants every telling as it happens.
bool TellsAtOnce() {
    return t_asked || g_nameObserver != nullptr;
}

void Tell(Service& service, const Telling& t) {
    switch (t.step) {
        case Telling::Step::Text:
            service.SetText(t.item, t.what, t.text);
            break;
        case Telling::Step::ClearValue:
            service.ClearValue(t.item);
            break;
    }
}

// Tells the service what waits, in its order.
void TellWaiting() {
    if (t_waiting.empty())
        return;
    std::vector<Telling> waiting;
    waiting.swap(t_waiting);
    Service service;
    for (const Telling& t : waiting)
        Tell(service, t);
    t_told = true;
}

void ForgetWaiting(HWND item) {
    std::erase_if(t_waiting, [item](const Telling& t) { return t.item == item; });
}

// Stands before the window procedure of a watched window: the first question of a client
// (WM_GETOBJECT, for any object) tells what waits before the system answers it.
LRESULT CALLBACK Watching(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto found = std::find_if(t_watched.begin(), t_watched.end(),
                              [hwnd](const auto& watched) { return watched.first == hwnd; });
    if (found == t_watched.end())
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    const WNDPROC next = found->second;
    if (msg == WM_GETOBJECT) {
        t_asked = true;
        TellWaiting();
    } else if (msg == WM_NCDESTROY) {
        // Nothing waits for a window that goes: its handle may be given to another one.
        ForgetWaiting(hwnd);
        t_watched.erase(found);
    }
    return ::CallWindowProcW(next, hwnd, msg, wParam, lParam);
}

// Whether `hwnd` is watched for a client's question (false where its procedure cannot be
// replaced).
bool Watch(HWND hwnd) {
    if (std::any_of(t_watched.begin(), t_watched.end(),
                    [hwnd](const auto& watched) { return watched.first == hwnd; }))
        return true;
    const auto previous =
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Watching));
    if (!previous)
        return false;
    t_watched.emplace_back(hwnd, reinterpret_cast<WNDPROC>(previous));
    return true;
}

// Hands `tellings` to the service: at once (in their order, each one), or kept until a client
// asks, each window watched for the question; at once too where a window cannot be watched.
void Hand(std::vector<Telling> tellings, bool atOnce = false) {
    if (!atOnce && !TellsAtOnce()) {
        atOnce = !std::all_of(tellings.begin(), tellings.end(),
                              [](const Telling& t) { return Watch(t.item); });
    }
    if (atOnce || TellsAtOnce()) {
        TellWaiting();
        Service service;
        for (const Telling& t : tellings)
            Tell(service, t);
        t_told = true;
        return;
    }
    for (Telling& t : tellings) {
        std::erase_if(t_waiting,
                      [&t](const Telling& w) { return w.item == t.item && w.what == t.what; });
        t_waiting.push_back(std::move(t));
    }
}

bool Inside(const ControlTemplate& inner, const ControlTemplate& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The group box of `t` around control `c`, or nullptr.
const ControlTemplate* GroupAround(const res::DialogTemplate& t, const ControlTemplate& c) {
    for (const ControlTemplate& box : t.controls) {
        if (box.kind == ControlKind::GroupBox && &box != &c && Inside(c, box))
            return &box;
    }
    return nullptr;
}

// The check box in group box `box`, which gives an untitled group its name, or nullptr.
const ControlTemplate* CheckBoxIn(const res::DialogTemplate& t, const ControlTemplate& box) {
    for (const ControlTemplate& c : t.controls) {
        if (c.kind == ControlKind::CheckBox && GroupAround(t, c) == &box)
            return &c;
    }
    return nullptr;
}

std::string GroupName(const res::DialogTemplate& t, const ControlTemplate& box) {
    if (!box.text.empty())
        return std::string(box.text);
    const ControlTemplate* check = CheckBoxIn(t, box);
    return check ? std::string(check->text) : std::string();
}

// The label that follows edit `edit` on its row in the same group, such as its unit, or nullptr.
const ControlTemplate* TextAfter(const res::DialogTemplate& t, const ControlTemplate& edit) {
    const ControlTemplate* nearest = nullptr;
    for (const ControlTemplate& c : t.controls) {
        if (c.kind != ControlKind::Label || c.text.empty() || c.x < edit.x + edit.width ||
            c.y >= edit.y + edit.height || c.y + c.height <= edit.y ||
            GroupAround(t, c) != GroupAround(t, edit))
            continue;
        if (!nearest || c.x < nearest->x)
            nearest = &c;
    }
    return nearest;
}

// The description of control `c`: see NameControls.
std::string DescriptionOf(const res::DialogTemplate& t, const ControlTemplate& c) {
    const ControlTemplate* box = GroupAround(t, c);
    const std::string group = box ? GroupName(t, *box) : std::string();
    if (c.kind == ControlKind::RadioButton)
        return group;
    if (c.kind != ControlKind::Edit)
        return {};
    std::string description;
    if (const ControlTemplate* after = TextAfter(t, c))
        description = after->text;
    if (!group.empty() && res::AccessibleNameOf(t, c.id).find(group) == std::string::npos)
        description += (description.empty() ? "" : "、") + group;
    return description;
}

std::wstring Text(int id) {
    return Widen(res::LoadText(id));
}

int KindText(res::Icon icon) {
    switch (icon) {
        case res::Icon::Error:
            return res::kTextIconError;
        case res::Icon::Warning:
            return res::kTextIconWarning;
        case res::Icon::Question:
            return res::kTextIconQuestion;
        case res::Icon::Information:
            return res::kTextIconInformation;
        case res::Icon::None:
            break;
    }
    return 0;
}

}  // namespace

ComApartment::ComApartment() {
    // Only one thread keeps the service at a time: another thread's apartments make their own.
    if (g_kept.apartments == 0 || g_kept.thread == ::GetCurrentThreadId()) {
        g_kept.thread = ::GetCurrentThreadId();
        ++g_kept.apartments;
        keepsService_ = true;
    }
    ++t_apartments;
}

ComApartment::~ComApartment() {
    // The kept service goes before COM does.
    if (keepsService_ && --g_kept.apartments == 0 && g_kept.service) {
        g_kept.service->Release();
        g_kept.service = nullptr;
    }
    // The dialogs of the run are gone: the next run waits for a client of its own.
    if (--t_apartments == 0) {
        t_asked = false;
        t_told = false;
        if (t_com && SUCCEEDED(*t_com))
            EndCom();
        t_com.reset();
    }
}

void NeedCom() {
    if (t_apartments > 0 && !t_com)
        t_com = StartCom(COINIT_APARTMENTTHREADED);
}

void NameControls(HWND dialog, const res::DialogTemplate& t, const std::vector<HWND>& items) {
    std::vector<Telling> tellings;
    auto text = [&tellings](HWND item, AccessibleProperty what, std::wstring value) {
        tellings.push_back({item, what, Telling::Step::Text, std::move(value)});
    };
    for (size_t i = 0; i < t.controls.size() && i < items.size(); ++i) {
        const ControlTemplate& c = t.controls[i];
        const std::string name = res::AccessibleNameOf(t, c.id);
        if (!name.empty())
            text(items[i], AccessibleProperty::Name, Widen(name));
        const std::string description = DescriptionOf(t, c);
        if (!description.empty())
            text(items[i], AccessibleProperty::Description, Widen(description));
        if (c.kind == ControlKind::GroupBox && c.text.empty()) {
            const std::string group = GroupName(t, c);
            if (!group.empty())
                text(items[i], AccessibleProperty::Name, Widen(group));
        }
        if (c.kind == ControlKind::Icon)
            text(items[i], AccessibleProperty::Name, Text(res::kTextIconInformation));
    }
    // A client may ask the dialog or any of its items first.
    bool watched = true;
    if (!TellsAtOnce()) {
        watched = Watch(dialog);
        for (HWND item : items)
            watched = Watch(item) && watched;
    }
    Hand(std::move(tellings), !watched);
}

void ForgetNames(HWND dialog, const res::DialogTemplate& /*t*/) {
    const std::vector<HWND> items = ItemsOf(dialog);
    for (HWND item : items)
        ForgetWaiting(item);
    if (!t_told)
        return;  // the service was told nothing to take away
    Service service;
    for (HWND item : items)
        service.Clear(item);
}

void TellListValue(HWND list, const std::wstring& value) {
    if (value.empty())
        Hand({{list, AccessibleProperty::Value, Telling::Step::ClearValue, {}}});
    else
        Hand({{list, AccessibleProperty::Value, Telling::Step::Text, value}});
}

void DescribeControl(HWND item, const std::wstring& text) {
    Hand({{item, AccessibleProperty::Description, Telling::Step::Text, text}});
}

std::wstring ColourValueText(COLORREF colour) {
    const std::wstring parts[] = {std::to_wstring(GetRValue(colour)),
                                  std::to_wstring(GetGValue(colour)),
                                  std::to_wstring(GetBValue(colour))};
    std::wstring text = Text(res::kTextColourValue);
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] >= L'1' && text[i + 1] <= L'3') {
            out += parts[text[i + 1] - L'1'];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void DescribeMessageBox(HWND box, res::Icon icon) {
    const int kind = KindText(icon);
    if (!kind)
        return;
    t_told = true;
    Service service;
    service.SetRole(box, ROLE_SYSTEM_ALERT);
    service.SetText(box, AccessibleProperty::Description, Text(kind));
    for (HWND item : ItemsOf(box)) {
        wchar_t kindName[16] = {};
        ::GetClassNameW(item, kindName, 16);
        if (lstrcmpiW(kindName, L"Static") == 0 &&
            (::GetWindowLongW(item, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            service.SetText(item, AccessibleProperty::Name, Text(kind));
    }
}

void ForgetMessageBox(HWND box) {
    Service service;
    service.Clear(box);
    for (HWND item : ItemsOf(box))
        service.Clear(item);
}

void ObserveAccessibleNames(AccessibleNameObserver observer) {
    g_nameObserver = observer;
}

}  // namespace utaba::win32
