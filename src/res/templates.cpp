#include "res/templates.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace utaba::res {
namespace {

using K = ControlKind;

// The order decides more than the Tab key: the tempo buttons' group starts at 1005 and runs
// through 1008, until kGroupStart on 1009 begins the next one. A control put between them would
// join the buttons' group.
constexpr std::array kMainControls{
    ControlTemplate{1, K::DefaultPushButton, "OK", 203, 116, 12, 14, kTabStop | kHidden},
    ControlTemplate{2, K::PushButton, "閉じる", 236, 116, 44, 14, kTabStop},
    ControlTemplate{3, K::PushButton, "読込み", 7, 116, 58, 14, kTabStop},
    ControlTemplate{4, K::PushButton, "書出し", 81, 116, 58, 14, kTabStop},
    ControlTemplate{kNoId, K::GroupBox, "再生時間", 7, 7, 133, 75, kNoStyle},
    ControlTemplate{kNoId, K::Label, "前奏(イントロ)", 16, 24, 45, 12, kNoStyle},
    ControlTemplate{1000, K::Edit, "", 68, 21, 25, 14, kTabStop},
    ControlTemplate{1001, K::Edit, "", 68, 41, 25, 14, kTabStop},
    ControlTemplate{1002, K::Edit, "", 68, 61, 25, 14, kTabStop},
    ControlTemplate{kNoId, K::Label, "歌(口LED点滅)", 16, 44, 45, 12, kNoStyle},
    ControlTemplate{kNoId, K::Label, "後奏(アウトロ)", 16, 64, 45, 12, kNoStyle},
    ControlTemplate{kNoId, K::Label, "×0.1秒", 98, 23, 28, 12, kNoStyle},
    ControlTemplate{kNoId, K::Label, "×0.1秒", 98, 44, 28, 12, kNoStyle},
    ControlTemplate{kNoId, K::Label, "×0.1秒", 98, 65, 28, 12, kNoStyle},
    ControlTemplate{kNoId, K::Label, "目の色", 23, 92, 28, 13, kNoStyle},
    ControlTemplate{1004, K::DropDownList, "", 66, 90, 56, 120, kTabStop},
    ControlTemplate{kNoId, K::GroupBox, "テンポ", 147, 9, 133, 55, kNoStyle},
    ControlTemplate{1005, K::RadioButton, "速い(20)", 150, 24, 36, 10, kGroupStart},
    ControlTemplate{1006, K::RadioButton, "標準(30)", 194, 24, 36, 10, kNoStyle},
    ControlTemplate{1007, K::RadioButton, "遅い(40)", 238, 24, 36, 10, kNoStyle},
    ControlTemplate{1008, K::RadioButton, "その他", 150, 42, 31, 10, kNoStyle},
    ControlTemplate{1009, K::Edit, "", 186, 42, 24, 14, kTabStop | kDisabled | kGroupStart},
    ControlTemplate{kNoId, K::GroupBox, "", 147, 70, 133, 39, kNoStyle},
    ControlTemplate{1012, K::CheckBox, "ジュークボックス", 155, 85, 55, 12, kTabStop},
    ControlTemplate{1013, K::Edit, "", 243, 85, 24, 14, kTabStop | kDisabled},
    ControlTemplate{kNoId, K::Label, "曲数", 220, 87, 18, 11, kNoStyle},
};

constexpr std::array kAboutControls{
    ControlTemplate{kNoId, K::Icon, "128", 14, 14, 20, 20, kNoStyle},
    ControlTemplate{kNoId, K::Label, "ベルム歌唱データ作成 プログラム Version 2.10", 42, 14, 133, 8,
                    kNoStyle},
    ControlTemplate{kNoId, K::Label, "歌う小さなロボットのためのデータ作成ツール", 42, 26, 114, 8,
                    kNoStyle},
    ControlTemplate{1, K::DefaultPushButton, "OK", 136, 41, 50, 14, kTabStop | kGroupStart},
};

constexpr std::array kPickerControls{
    ControlTemplate{1, K::DefaultPushButton, "OK", 93, 65, 50, 14, kTabStop},
    ControlTemplate{2, K::PushButton, "キャンセル", 158, 65, 50, 14, kTabStop},
    ControlTemplate{kNoId, K::Label, "置き換える認識語を指定してください", 7, 7, 164, 15, kNoStyle},
    ControlTemplate{kNoId, K::Label, "音声認識語", 7, 25, 95, 15, kNoStyle},
    ControlTemplate{kNoId, K::Label, "音声認識番号", 7, 44, 72, 15, kNoStyle},
    ControlTemplate{1010, K::DropDownList, "", 95, 24, 113, 95, kTabStop},
    ControlTemplate{1009, K::Edit, "", 96, 44, 44, 14, kTabStop},
};

// The card view: what a card's folder holds, the kept copies of one of its files, and the loaded
// sound. Beside the main dialog, in its font.
constexpr std::array kCardViewControls{
    ControlTemplate{kNoId, K::Label, "フォルダ", 7, 9, 40, 12, kNoStyle},
    ControlTemplate{1101, K::Edit, "", 64, 7, 170, 14, kTabStop},
    ControlTemplate{1102, K::PushButton, "参照...", 240, 7, 53, 14, kTabStop},
    ControlTemplate{kNoId, K::Label, "読込み中の音声", 7, 28, 55, 12, kNoStyle},
    ControlTemplate{1103, K::Edit, "", 64, 26, 229, 14, kTabStop | kReadOnly},
    ControlTemplate{kNoId, K::Label, "カードの内容", 7, 46, 120, 10, kNoStyle},
    ControlTemplate{1104, K::ListBox, "", 7, 57, 286, 96, kTabStop},
    ControlTemplate{kNoId, K::Label, "選んだファイルの保存されたコピー", 7, 158, 200, 10, kNoStyle},
    ControlTemplate{1105, K::ListBox, "", 7, 169, 286, 40, kTabStop},
    ControlTemplate{1106, K::PushButton, "元に戻す...", 7, 215, 58, 14, kTabStop | kDisabled},
    ControlTemplate{1, K::DefaultPushButton, "再表示", 170, 215, 58, 14, kTabStop},
    ControlTemplate{2, K::PushButton, "閉じる", 235, 215, 58, 14, kTabStop},
};

constexpr DialogTemplate kTemplates[] = {
    {kMainDialog, "ベルム歌唱データ作成プログラム", "MS UI Gothic", 9, 287, 141, true,
     kMainControls},
    {kAboutDialog, "バージョン情報 Utaba", "MS UI Gothic", 9, 193, 62, false, kAboutControls},
    {kPickerDialog, "音声認識語入力", "MS Shell Dlg", 8, 215, 86, false, kPickerControls},
    {kCardViewDialog, "カードの内容", "MS UI Gothic", 9, 300, 236, false, kCardViewControls},
};

}  // namespace

const ControlTemplate* DialogTemplate::Find(int controlId) const {
    // Many rows share kNoId, so a search for it would give whichever of them comes first.
    if (controlId == kNoId)
        return nullptr;
    for (const ControlTemplate& c : controls) {
        if (c.id == controlId)
            return &c;
    }
    return nullptr;
}

namespace {

// A list's template height includes its opened list; its field is one edit high.
constexpr int kFieldHeight = 14;

bool HasOwnText(ControlKind kind) {
    return kind == K::Label || kind == K::RadioButton || kind == K::CheckBox;
}

bool SameRow(const ControlTemplate& a, int top, int bottom) {
    // The vertical ranges need only overlap, since a label may sit a little lower than its edit:
    // 24 to 36 overlaps 21 to 35. Ranges that merely touch do not match.
    return a.y < bottom && top < a.y + a.height;
}

bool Inside(const ControlTemplate& inner, const ControlTemplate& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The label that ends just above list box `list` and overlaps it across, the nearest one.
std::string LabelAbove(const DialogTemplate& dialog, const ControlTemplate& list) {
    const ControlTemplate* label = nullptr;
    for (const ControlTemplate& c : dialog.controls) {
        if (c.kind != K::Label || c.y + c.height > list.y || c.x >= list.x + list.width ||
            c.x + c.width <= list.x)
            continue;
        if (!label || c.y > label->y)
            label = &c;
    }
    return label ? std::string(label->text) : std::string();
}

}  // namespace

std::string AccessibleNameOf(const DialogTemplate& dialog, int controlId) {
    const ControlTemplate* control = dialog.Find(controlId);
    if (control && control->kind == K::ListBox)
        return LabelAbove(dialog, *control);
    if (!control || (control->kind != K::Edit && control->kind != K::DropDownList))
        return {};
    const int top = control->y;
    const int bottom = control->y + std::min(control->height, kFieldHeight);
    const ControlTemplate* label = nullptr;
    for (const ControlTemplate& c : dialog.controls) {
        if (HasOwnText(c.kind) && c.x < control->x && SameRow(c, top, bottom) &&
            (!label || c.x > label->x))
            label = &c;
    }
    if (!label)
        return {};
    std::string name(label->text);
    if (label->kind == K::Label)
        return name;
    for (const ControlTemplate& c : dialog.controls) {
        if (c.kind == K::GroupBox && !c.text.empty() && Inside(*label, c))
            return std::string(c.text) + " " + name;
    }
    return name;
}

const DialogTemplate& FindTemplate(int id) {
    for (const DialogTemplate& t : kTemplates) {
        if (t.id == id)
            return t;
    }
    throw std::out_of_range("no dialog template " + std::to_string(id));
}

}  // namespace utaba::res
