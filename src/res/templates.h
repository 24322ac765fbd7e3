// The three dialog templates as data: every control with its number, kind, text and place in
// dialog units, in creation order (which is also the Tab order).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace utaba::res {

enum class ControlKind {
    DefaultPushButton,
    PushButton,
    GroupBox,
    Label,
    Edit,
    DropDownList,  // not sorted, vertical scroll bar, no typing
    RadioButton,   // automatic; a button with kGroupStart begins a group
    CheckBox,      // automatic two-state
    Icon,          // picture control; its text is the icon's number
    ListBox,       // a list of text rows, one selected at a time, not sorted, scroll bar
};

enum ControlStyle : unsigned {
    kNoStyle = 0,
    kTabStop = 1u << 0,
    kHidden = 1u << 1,      // never shown, still enabled
    kDisabled = 1u << 2,    // disabled at creation
    kGroupStart = 1u << 3,  // first control of a group
    kReadOnly = 1u << 4,    // an edit whose text can be read and selected, not changed
};

// A control without a number (label, group box, picture) has id kNoId.
constexpr int kNoId = -1;

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string_view text;
    int x, y, width, height;  // dialog units; a drop-down list's height includes its open list
    unsigned style;
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    std::string_view fontName;
    int pointSize;
    int width, height;  // dialog units
    bool ownTaskbarButton;
    std::span<const ControlTemplate> controls;

    // The row of control `id`, or nullptr.
    const ControlTemplate* Find(int controlId) const;
};

enum TemplateId : int {
    kAboutDialog = 100,
    kMainDialog = 102,
    kPickerDialog = 129,
    kCardViewDialog = 130,
};

enum IconId : int { kAppIcon = 128 };

// Command number of the about entry in the main dialog's system menu.
constexpr int kAboutCommand = 0x0010;
// Command number of the card view's entry, just before the about entry.
constexpr int kCardViewCommand = 0x0020;

// Control numbers of the main dialog and the picker.
enum ControlId : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdLoad = 3,
    kIdWrite = 4,
    kIdIntro = 1000,
    kIdSong = 1001,
    kIdOutro = 1002,
    kIdEyeColour = 1004,
    kIdTempoFast = 1005,
    kIdTempoNormal = 1006,
    kIdTempoSlow = 1007,
    kIdTempoOther = 1008,
    kIdTempoValue = 1009,         // main dialog: the other tempo; picker: the recognition number
    kIdRecognitionNumber = 1009,  // picker: the recognition number
    kIdWordList = 1010,           // picker: the recognition words
    kIdJukebox = 1012,
    kIdSongCount = 1013,
};

// Control numbers of the card view (res/card_view_texts.h has its texts).
enum CardViewControlId : int {
    kIdCardRefresh = 1,      // the default button: the folder is read again
    kIdCardFolder = 1101,    // the card's folder, typed or chosen
    kIdCardBrowse = 1102,    // chooses another folder
    kIdCardSound = 1103,     // the loaded sound, read-only
    kIdCardContents = 1104,  // what is on the card, one row a fact
    kIdCardCopies = 1105,    // the kept copies of the file of the chosen row
    kIdCardRestore = 1106,   // puts the chosen kept copy back
};

// The template with number `id` (kAboutDialog, kMainDialog, kPickerDialog or kCardViewDialog);
// throws std::out_of_range for any other.
const DialogTemplate& FindTemplate(int id);

// The name under which a screen reader announces edit or list `controlId`: the text that a
// sighted user reads for it, which is the nearest text on its own row to its left (the row of
// a list is that of its closed field). When that text is a button's own ("その他" before the
// other tempo's edit), the caption of the group box around the button comes first, so the two
// are told apart: "テンポ その他". A list box is named by the label just above it. Empty for
// every other control: a button or check box is named by its own text, and a label or group
// box is no input.
std::string AccessibleNameOf(const DialogTemplate& dialog, int controlId);

}  // namespace utaba::res
