// What a screen reader is told about the real windows, read through Qt's accessibility
// interfaces (no desktop bus needed).
#include <QAccessible>
#include <QRadioButton>
#include <QTest>

#include "dialogs/ninshiki_dlg.h"
#include "dialogs/utaba_dlg.h"
#include "platform/qt/qt_dialog_host.h"
#include "qt_driver.h"

namespace utaba::qt::testing {
namespace {

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct Offered {
    QString number;  // objectName: the control's number, empty for labels and group boxes
    QAccessible::Role role;
    QString label;  // what a screen reader says it is: its label's text, or else its name
};

// The text of the control's label (its label relation), or its name when it has none. A radio
// button's label is its group's name, which a screen reader says before the button's own name.
QString LabelOf(QAccessibleInterface* control) {
    const auto labels = control->relations(QAccessible::Label);
    if (labels.isEmpty())
        return control->text(QAccessible::Name);
    EXPECT_EQ(labels.size(), 1);
    const QString label = labels.front().first->text(QAccessible::Name);
    if (control->role() == QAccessible::RadioButton)
        return label + u' ' + control->text(QAccessible::Name);
    return label;
}

// The dialog's accessible children, in order, as a screen reader gets them.
std::vector<Offered> OfferedBy(QWidget* window) {
    std::vector<Offered> offered;
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(window);
    if (!dialog) {
        ADD_FAILURE() << "no accessible interface";
        return offered;
    }
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), window->windowTitle());
    for (int i = 0; i < dialog->childCount(); ++i) {
        QAccessibleInterface* child = dialog->child(i);
        if (!child) {
            ADD_FAILURE() << "child " << i << " has no interface";
            continue;
        }
        EXPECT_EQ(dialog->indexOfChild(child), i);
        EXPECT_EQ(child->parent(), dialog);
        offered.push_back({child->object()->objectName(), child->role(), LabelOf(child)});
    }
    return offered;
}

// The numbered controls of `offered` with their role and label, and the count of the others.
void ExpectNumbered(const std::vector<Offered>& offered,
                    const std::vector<std::tuple<int, QAccessible::Role, QString>>& expected,
                    size_t unnumbered) {
    std::vector<std::tuple<int, QAccessible::Role, QString>> numbered;
    size_t others = 0;
    for (const Offered& o : offered) {
        if (o.number.isEmpty())
            ++others;
        else
            numbered.emplace_back(o.number.toInt(), o.role, o.label);
    }
    ASSERT_EQ(numbered.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(std::get<0>(expected[i])));
        EXPECT_EQ(std::get<0>(numbered[i]), std::get<0>(expected[i]));
        EXPECT_EQ(std::get<1>(numbered[i]), std::get<1>(expected[i]));
        EXPECT_EQ(std::get<2>(numbered[i]).toStdString(), std::get<2>(expected[i]).toStdString());
    }
    EXPECT_EQ(others, unnumbered) << "labels and group boxes";
}

class AccessibilityTest : public QtTest {};

TEST_F(AccessibilityTest, TheMainDialogNamesEachControlByItsLabel) {
    CUtabaDlg dialog;
    QtDialogHost host(dialog, nullptr);
    host.Open();
    using R = QAccessible::Role;
    // The hidden default button 1 is not offered; the rest in template (tab) order.
    ExpectNumbered(OfferedBy(&host.Window()),
                   {
                       {2, R::Button, Q("閉じる")},
                       {3, R::Button, Q("読込み")},
                       {4, R::Button, Q("書出し")},
                       {1000, R::EditableText, Q("前奏(イントロ)")},
                       {1001, R::EditableText, Q("歌(口LED点滅)")},
                       {1002, R::EditableText, Q("後奏(アウトロ)")},
                       {1004, R::ComboBox, Q("目の色")},
                       {1005, R::RadioButton, Q("テンポ 速い(20)")},
                       {1006, R::RadioButton, Q("テンポ 標準(30)")},
                       {1007, R::RadioButton, Q("テンポ 遅い(40)")},
                       {1008, R::RadioButton, Q("テンポ その他")},
                       {1009, R::EditableText, Q("テンポ その他")},
                       {1012, R::CheckBox, Q("ジュークボックス")},
                       {1013, R::EditableText, Q("曲数")},
                   },
                   11);

    // The values and states that go with the names.
    QWidget& window = host.Window();
    auto iface = [&](int id) {
        return QAccessible::queryAccessibleInterface(Find<QWidget>(&window, id));
    };
    // A list's name is its shown entry: Qt's AT-SPI bridge gives the name as the value.
    EXPECT_EQ(iface(1004)->text(QAccessible::Name), Q("橙"));
    EXPECT_EQ(iface(1004)->text(QAccessible::Value), Q("橙"));
    EXPECT_EQ(iface(1004)->childCount(), 1) << "the opened list";
    EXPECT_EQ(iface(1000)->text(QAccessible::Value), "0");
    EXPECT_TRUE(iface(1006)->state().checked);
    EXPECT_TRUE(iface(1006)->state().checkable);
    EXPECT_FALSE(iface(1008)->state().checked);
    // Choosing a radio button through the interface is its click.
    ASSERT_TRUE(iface(1008)->actionInterface());
    iface(1008)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(iface(1008)->state().checked);
    EXPECT_FALSE(iface(1006)->state().checked);
    EXPECT_TRUE(Find<QWidget>(&window, 1009)->isEnabled());
}

TEST_F(AccessibilityTest, ThePickerNamesItsListAndNumberField) {
    CUtabaDlg mainDialog;
    QtDialogHost mainHost(mainDialog, nullptr);
    mainHost.Open();
    CNinshikiDlg picker(&mainDialog.State()->wordList, 23);
    WhenModal<QDialog>([](QDialog* box) { box->done(0); });  // message 102: no word file here
    std::vector<Offered> offered;
    WhenDialog(res::kPickerDialog, [&](TemplateWindow* window) {
        offered = OfferedBy(window);
        Click(Find<QWidget>(window, 2, true));
    });
    mainHost.RunModal(picker);
    using R = QAccessible::Role;
    ExpectNumbered(offered,
                   {
                       {1, R::Button, Q("OK")},
                       {2, R::Button, Q("キャンセル")},
                       {1010, R::ComboBox, Q("音声認識語")},
                       {1009, R::EditableText, Q("音声認識番号")},
                   },
                   3);
}

TEST_F(AccessibilityTest, QtsOwnDialogsKeepQtsInterfaces) {
    // Only the template windows' controls get the program's interfaces.
    QWidget plain;
    auto* radio = new QRadioButton(QStringLiteral("x"), &plain);
    radio->setAutoExclusive(false);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(radio)->role(), QAccessible::CheckBox);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&plain)->role(), QAccessible::Client);
}

}  // namespace
}  // namespace utaba::qt::testing
