#include "platform/win32/dialog_template.h"

#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/win32/win32_api.h"

namespace utaba::win32 {
namespace {

using res::ControlKind;

// Writes WORDs into a byte buffer, with DWORD alignment where the format asks for it.
class TemplateWriter {
  public:
    void Word(uint16_t w) { Append(&w, sizeof w); }
    void Dword(uint32_t d) { Append(&d, sizeof d); }
    void Short(int16_t s) { Append(&s, sizeof s); }
    void Text(const std::wstring& text) {
        for (wchar_t c : text)
            Word(static_cast<uint16_t>(c));
        Word(0);
    }
    void AlignDword() {
        while (bytes_.size() % 4 != 0)
            bytes_.push_back(0);
    }
    size_t Size() const { return bytes_.size(); }
    std::vector<uint32_t> Done() {
        AlignDword();
        std::vector<uint32_t> out(bytes_.size() / 4);
        std::memcpy(out.data(), bytes_.data(), bytes_.size());
        return out;
    }

  private:
    void Append(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    std::vector<uint8_t> bytes_;
};

// The predefined window classes by their atoms.
constexpr uint16_t kButtonClass = 0x0080;
constexpr uint16_t kEditClass = 0x0081;
constexpr uint16_t kStaticClass = 0x0082;
constexpr uint16_t kListBoxClass = 0x0083;
constexpr uint16_t kComboBoxClass = 0x0085;

struct ControlStyle {
    uint16_t windowClass;
    DWORD style;
};

ControlStyle StyleOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::DefaultPushButton:
            return {kButtonClass, BS_DEFPUSHBUTTON};
        case ControlKind::PushButton:
            return {kButtonClass, BS_PUSHBUTTON};
        case ControlKind::GroupBox:
            return {kButtonClass, BS_GROUPBOX};
        case ControlKind::Label:
            return {kStaticClass, SS_LEFT};
        case ControlKind::Edit:
            return {kEditClass, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER};
        case ControlKind::DropDownList:
            // Drawn by the host (an entry may show a colour swatch); it keeps the texts.
            return {kComboBoxClass,
                    CBS_DROPDOWNLIST | WS_VSCROLL | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS};
        case ControlKind::RadioButton:
            return {kButtonClass, BS_AUTORADIOBUTTON};
        case ControlKind::CheckBox:
            return {kButtonClass, BS_AUTOCHECKBOX};
        case ControlKind::Icon:
            return {kStaticClass, SS_ICON};
        case ControlKind::ListBox:
            // Its selection changes are told to the dialog; it keeps the template's height.
            return {kListBoxClass,
                    LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_BORDER};
    }
    return {kStaticClass, SS_LEFT};
}

// The DLGTEMPLATEEX header, up to and with the font.
void WriteHeader(TemplateWriter& w, DWORD style, DWORD exStyle, size_t controls, int width,
                 int height, std::string_view caption, int pointSize, std::string_view font) {
    w.Word(1);       // dlgVer
    w.Word(0xFFFF);  // signature of the extended template
    w.Dword(0);      // helpID
    w.Dword(exStyle);
    w.Dword(style);
    w.Word(static_cast<uint16_t>(controls));
    w.Short(0);
    w.Short(0);
    w.Short(static_cast<int16_t>(width));
    w.Short(static_cast<int16_t>(height));
    w.Word(0);  // no menu
    w.Word(0);  // the standard dialog class
    w.Text(Widen(caption));
    w.Word(static_cast<uint16_t>(pointSize));
    w.Word(FW_NORMAL);
    w.Word(DEFAULT_CHARSET << 8);  // not italic; the character set that the face has
    w.Text(Widen(font));
}

// A DLGITEMTEMPLATEEX up to its class; the class and text follow.
void WriteItem(TemplateWriter& w, DWORD style, int x, int y, int width, int height, int id) {
    w.AlignDword();
    w.Dword(0);  // helpID
    w.Dword(0);  // exStyle
    w.Dword(style);
    w.Short(static_cast<int16_t>(x));
    w.Short(static_cast<int16_t>(y));
    w.Short(static_cast<int16_t>(width));
    w.Short(static_cast<int16_t>(height));
    w.Dword(static_cast<uint32_t>(id));  // kNoId (-1) is the system's "no number"
}

}  // namespace

std::vector<uint32_t> BuildDialogTemplate(const res::DialogTemplate& t, bool takesDrops) {
    const bool shellFont = t.fontName == "MS Shell Dlg";
    // A pop-up with caption, system menu and modal frame; no menu, no minimise or maximise box.
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    if (shellFont)
        style |= DS_SHELLFONT;
    DWORD exStyle = takesDrops ? WS_EX_ACCEPTFILES : 0;
    if (t.ownTaskbarButton) {
        style |= WS_VISIBLE | DS_CENTER;
        exStyle |= WS_EX_APPWINDOW;
    }

    TemplateWriter w;
    WriteHeader(w, style, exStyle, t.controls.size(), t.width, t.height, t.caption, t.pointSize,
                t.fontName);
    for (const res::ControlTemplate& c : t.controls) {
        ControlStyle cs = StyleOf(c.kind);
        DWORD s = WS_CHILD | cs.style;
        if (!(c.style & res::kHidden))
            s |= WS_VISIBLE;
        if (c.style & res::kDisabled)
            s |= WS_DISABLED;
        if (c.style & res::kGroupStart)
            s |= WS_GROUP;
        if (c.style & res::kTabStop)
            s |= WS_TABSTOP;
        if ((c.style & res::kReadOnly) && c.kind == ControlKind::Edit)
            s |= ES_READONLY;
        WriteItem(w, s, c.x, c.y, c.width, c.height, c.id);
        w.Word(0xFFFF);
        w.Word(cs.windowClass);
        if (c.kind == ControlKind::Icon) {
            w.Word(0xFFFF);  // the text is the icon's resource number
            w.Word(static_cast<uint16_t>(std::stoi(std::string(c.text))));
        } else {
            w.Text(Widen(c.text));
        }
        w.Word(0);  // no creation data
    }
    return w.Done();
}

std::vector<uint32_t> BuildProgressTemplate(const std::string& caption, const std::string& text,
                                            const std::string& cancel) {
    // A caption with a system menu, for the close box, which cancels as キャンセル does; not
    // visible until the host shows it.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    const res::DialogTemplate& main = res::FindTemplate(res::kMainDialog);
    TemplateWriter w;
    WriteHeader(w, style, 0, 4, 200, 62, caption, main.pointSize, main.fontName);
    // The percentage right of the bar. It comes first, so that the text just before the bar,
    // which names it for a screen reader, is the line that says what is copied.
    WriteItem(w, WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_NOPREFIX, 160, 23, 33, 10, kProgressPercent);
    w.Word(0xFFFF);
    w.Word(kStaticClass);
    w.Text(L"");
    w.Word(0);
    // One line; a long file name ends in an ellipsis, and "&" is shown as it is.
    WriteItem(w, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 7, 7, 186, 10,
              kProgressText);
    w.Word(0xFFFF);
    w.Word(kStaticClass);
    w.Text(Widen(text));
    w.Word(0);
    WriteItem(w, WS_CHILD | WS_VISIBLE, 7, 22, 150, 12, kProgressBar);
    w.Text(L"msctls_progress32");  // PROGRESS_CLASSW of the common controls
    w.Text(L"");
    w.Word(0);
    WriteItem(w, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 143, 41, 50, 14,
              res::kIdCancel);
    w.Word(0xFFFF);
    w.Word(kButtonClass);
    w.Text(Widen(cancel));
    w.Word(0);
    return w.Done();
}

}  // namespace utaba::win32
