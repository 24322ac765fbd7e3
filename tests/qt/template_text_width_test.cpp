// The widths of a template window's text controls: a text is shown whole, as far as the
// dialog's edge, however its width was found.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <string>

#include "platform/qt/template_window.h"
#include "qt_driver.h"
#include "res/templates.h"

namespace utaba::qt::testing {
namespace {

using res::ControlKind;

class TemplateTextWidthTest : public QtTest {};

QString TextOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    return static_cast<QAbstractButton*>(widget)->text();
}

// Every label, radio button and check box of `window` holds its text, or reaches the edge.
void ExpectWholeTexts(TemplateWindow& window) {
    int checked = 0;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<QLabel*>(child) && !qobject_cast<QRadioButton*>(child) &&
            !qobject_cast<QCheckBox*>(child))
            continue;
        if (TextOf(child).isEmpty())
            continue;  // a picture
        SCOPED_TRACE(TextOf(child).toStdString());
        const QRect got = child->geometry();
        const int room = window.width() - got.x();
        EXPECT_GE(got.width(), std::min(child->sizeHint().width(), room));
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(TemplateTextWidthTest, EveryTemplatesTextsAreWhole) {
    for (int id : {res::kAboutDialog, res::kMainDialog, res::kPickerDialog, res::kCardViewDialog}) {
        SCOPED_TRACE("template " + std::to_string(id));
        TemplateWindow window(res::FindTemplate(id), nullptr, {});
        ExpectWholeTexts(window);
    }
}

// Labels that fit, that are too narrow for their text, that reach the edge, and with mnemonic
// marks and line breaks, in the main dialog's font.
TEST_F(TemplateTextWidthTest, ANarrowTextGrowsToItsWidthOrTheEdge) {
    const res::DialogTemplate& main = res::FindTemplate(res::kMainDialog);
    const res::ControlTemplate rows[] = {
        {res::kNoId, ControlKind::Label, "余裕のある幅", 4, 4, 150, 8, res::kNoStyle},
        {res::kNoId, ControlKind::Label, "狭すぎる幅のラベルの文", 4, 16, 20, 8, res::kNoStyle},
        {res::kNoId, ControlKind::Label, "Wide text near the edge of it", 150, 28, 10, 8,
         res::kNoStyle},
        {res::kNoId, ControlKind::Label, "&Mnemonic && marks", 4, 40, 30, 8, res::kNoStyle},
        {res::kNoId, ControlKind::Label, "一行目\n二行目のほうが長い", 4, 52, 24, 16,
         res::kNoStyle},
        {res::kNoId, ControlKind::Label, "WWWWWWWWWWWW", 4, 72, 40, 8, res::kNoStyle},
        {res::kNoId, ControlKind::CheckBox, "狭いチェックボックスの文", 4, 84, 20, 10,
         res::kNoStyle},
    };
    res::DialogTemplate narrow = main;
    narrow.width = 180;
    narrow.height = 100;
    narrow.controls = rows;
    TemplateWindow window(narrow, nullptr, {});
    ExpectWholeTexts(window);
    const auto labels = window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), 6);
    EXPECT_GT(labels[1]->width(), labels[0]->fontMetrics().horizontalAdvance(u'狭') * 5)
        << "the narrow label grew";
    EXPECT_EQ(labels[2]->geometry().right() + 1, window.width()) << "grew as far as the edge";
}

}  // namespace
}  // namespace utaba::qt::testing
