// The main dialog and the about box on the real Qt windows.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <functional>

#include "dialogs/utaba_dlg.h"
#include "platform/qt/qt_app.h"
#include "platform/qt/qt_dialog_host.h"
#include "qt_driver.h"
#include "res/messages.h"
#include "songdata/song_settings.h"

namespace utaba::qt::testing {
namespace {

using res::ControlKind;

// Decodes UTF-8 explicitly, so that the Japanese literals compare as whole characters with the
// QStrings that the widgets return.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The text a control shows, whatever its kind.
QString ShownText(QWidget* widget) {
    // The casts need no particular order between labels, buttons and groups, since none of these
    // Qt classes derives from another. QAbstractButton covers push buttons, radio buttons and
    // check boxes in one test.
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    // Edit fields and drop-down lists end here with an empty text. The template test therefore
    // leaves those two kinds out of its text comparison.
    return {};
}

// Turns dialog units into pixels: `base` is the size of `divisor` units, and adding half the
// divisor rounds to the nearest pixel. With a base of 6, a width of 287 gives (287 * 6 + 2) / 4 =
// 431, where the exact value is 430.5. The truncating division rounds this way for values from
// zero up, which is what sizes and positions in the template are.
int Round(int value, int base, int divisor) {
    return (value * base + divisor / 2) / divisor;
}

// Holds a main dialog and its host for the tests that act on an open window. The tests that need
// the dialog's result run a CUtabaApp instead and leave this pair unopened.
class MainDialogTest : public QtTest {
  protected:
    // Opens the main dialog without a modal loop of its own, so the test can act in it.
    TemplateWindow& Open() {
        host_.Open();
        TemplateWindow& window = host_.Window();
        // Keyboard focus and simulated keys depend on an active window, so activation is requested
        // and then waited for before a test goes on.
        window.activateWindow();
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion can't be used in a function
        // that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    // Must stay declared before host_, which is built with a reference to it. Members are
    // destroyed in reverse order, so the dialog also outlives its host.
    CUtabaDlg dialog_;
    QtDialogHost host_{dialog_, nullptr};
};

// Recomputes each control's rectangle from the template and the window's own font, then compares
// it with the real widget. No pixel size is written down, so the test holds for whatever font the
// machine supplies.
TEST_F(MainDialogTest, ControlsSitAtTheirDialogUnitsWithTheTemplatesTexts) {
    TemplateWindow& window = Open();
    const res::DialogTemplate& tmpl = res::FindTemplate(res::kMainDialog);

    // Base units measured here the way Windows measures them, from the font the window uses.
    const QFontMetrics metrics(window.font());
    // Rounded average width of the 52 letters: dividing by 26 gives twice the average, and adding
    // 1 before halving rounds it up from a half. A total advance of 338 gives 13, then 14 / 2 = 7.
    const int bx =
        (metrics.horizontalAdvance(Q("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 +
         1) /
        2;
    const int by = metrics.height();
    EXPECT_TRUE(metrics.inFont(QChar(0x6B4C)))
        << "no Japanese glyphs in " << QFontInfo(window.font()).family().toStdString();
    EXPECT_EQ(window.size(), QSize(Round(287, bx, 4), Round(141, by, 8)));
    // Equal minimum and maximum sizes pin the window, whatever the window manager would allow.
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the dialog must not be resizable";
    EXPECT_EQ(window.windowTitle(), Q("ベルム歌唱データ作成プログラム"));
    EXPECT_FALSE(window.windowIcon().isNull());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Rectangle centres are whole pixels, so an odd difference in size can leave them one pixel
    // apart.
    EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 1);

    // Collects the controls alone: child widgets that are windows in their own right, such as
    // popups, would shift the pairing with the template rows. Qt lists direct children in the
    // order they were added, so made[i] belongs to row i.
    QList<QWidget*> made;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            made << child;
    }
    // Fatal on purpose: the loop below indexes `made` by template row and would run past its end
    // if a control were missing.
    ASSERT_EQ(made.size(), static_cast<qsizetype>(tmpl.controls.size()));
    for (size_t i = 0; i < tmpl.controls.size(); ++i) {
        const res::ControlTemplate& row = tmpl.controls[i];
        QWidget* widget = made[static_cast<qsizetype>(i)];
        SCOPED_TRACE("row " + std::to_string(i) + ", control " + std::to_string(row.id));
        // Rows without an id of their own have no number to be found by, so their object name is
        // not checked.
        if (row.id != res::kNoId) {
            EXPECT_EQ(widget->objectName(), QString::number(row.id));
        }
        if (row.kind != ControlKind::Edit && row.kind != ControlKind::DropDownList) {
            EXPECT_EQ(ShownText(widget), QString::fromUtf8(row.text.data(), row.text.size()));
        }
        // Position and size are rounded separately here, while another way of rounding may differ
        // by a pixel. That is why the comparisons below allow 1.
        const QRect want(Round(row.x, bx, 4), Round(row.y, by, 8), Round(row.width, bx, 4),
                         Round(row.height, by, 8));
        const QRect got = widget->geometry();
        EXPECT_NEAR(got.x(), want.x(), 1);
        EXPECT_NEAR(got.y(), want.y(), 1);
        if (row.kind == ControlKind::DropDownList) {
            EXPECT_NEAR(got.width(), want.width(), 1);  // its height is the field's own
        } else if (got.width() > want.width() + 1) {
            // Only a text that the stand-in font makes wider may grow, and only to fit.
            EXPECT_TRUE(row.kind == ControlKind::Label || row.kind == ControlKind::RadioButton ||
                        row.kind == ControlKind::CheckBox);
            // The size hint is the upper bound for growth: a label may become as wide as its text
            // needs and no wider. The height is not compared in this branch.
            EXPECT_LE(got.width(), widget->sizeHint().width());
        } else {
            EXPECT_NEAR(got.width(), want.width(), 1);
            EXPECT_NEAR(got.height(), want.height(), 1);
        }
    }
    // Control 1 is the OK button. It is looked up without the visible-only argument because it is
    // hidden; it still has to exist and be enabled, and the Enter test below ends the dialog with
    // IDOK while the user sees no such button.
    QPushButton* ok = Find<QPushButton>(&window, 1);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->isHidden());
    EXPECT_TRUE(ok->isEnabled());
    // The colour list has ten entries, so this lets it drop down in full without scrolling.
    EXPECT_EQ(Find<QComboBox>(&window, 1004)->maxVisibleItems() >= 10, true);
}

// Walks one full round with Tab. The walk starts at button 2 and its list of ids ends with 2, so
// it also proves that the order closes on itself.
TEST_F(MainDialogTest, TabVisitsTheTabStopsInCreationOrder) {
    TemplateWindow& window = Open();
    EXPECT_EQ(QApplication::focusWidget(), Find<QPushButton>(&window, 2)) << "first focus";
    // Both fields start disabled and Tab passes over disabled widgets, so without these two calls
    // 1009 and 1013 would be missing from the walk.
    host_.Enable(1009, true);  // as the program does for "その他" and the jukebox
    host_.Enable(1013, true);
    // Of the tempo group, Tab stops at the checked button only (標準 at the first run).
    for (int id : {3, 4, 1000, 1001, 1002, 1004, 1006, 1009, 1012, 1013, 2}) {
        // The key goes to whichever widget has the focus now, so each step depends on the one
        // before. The check that follows guards the next dereference in case the focus is lost.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::number(id));
    }
}

// The tempo from the keyboard, as the system's dialog manager gives it: Tab lands on the checked
// button of the group, the arrow keys move the choice round the group and act as a click.
TEST_F(MainDialogTest, TheArrowKeysChooseTheTempoWithinItsGroup) {
    TemplateWindow& window = Open();
    auto* value = Find<QLineEdit>(&window, 1009);
    // Gives 0 when nothing has the focus, so a lost focus shows up as a failed comparison instead
    // of a null dereference.
    auto focused = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toInt() : 0;
    };
    // Returns every checked button of the group, not just the first. A step that leaves two
    // checked, or none, then fails against the one-element vector it is compared with.
    auto checked = [&] {
        std::vector<int> on;
        for (int id : {1005, 1006, 1007, 1008}) {
            if (Find<QRadioButton>(&window, id)->isChecked())
                on.push_back(id);
        }
        return on;
    };
    // The colour list is the tab stop just before the group, so a single Tab from it shows which
    // button the group offers.
    Find<QWidget>(&window, 1004)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(focused(), 1006);

    // One key press and the state expected after it. The steps are cumulative: each starts on the
    // button where the previous one landed.
    struct Step {
        Qt::Key key;
        int lands;  // focused and checked after the key
        bool otherTempo;
    };
    // From 1006 the keys go to 1007 and 1008, wrap forward to 1005, wrap back to 1008, go down to
    // 1005 and wrap back to 1008 once more. Ending on 1008 matters: it leaves field 1009 enabled
    // for the Tab that follows the loop.
    const Step steps[] = {
        {Qt::Key_Right, 1007, false}, {Qt::Key_Down, 1008, true}, {Qt::Key_Right, 1005, false},
        {Qt::Key_Left, 1008, true},   {Qt::Key_Up, 1007, false},  {Qt::Key_Left, 1006, false},
        {Qt::Key_Up, 1005, false},    {Qt::Key_Up, 1008, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("to " + std::to_string(step.lands));
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(focused(), step.lands);
        EXPECT_EQ(checked(), std::vector<int>{step.lands});
        // Checking a button from the program leaves this field alone, so its state shows that the
        // arrow key went through the same command as a mouse click.
        EXPECT_EQ(value->isEnabled(), step.otherTempo) << "the click's command ran";
    }
    // Out of the group and back: Tab and Shift+Tab land on the checked button, その他.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The field can take the focus because the last step chose 1008. With another tempo it would
    // be disabled and Tab would go past it.
    EXPECT_EQ(focused(), 1009);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), 1008);
    // A choice set by the program moves the tab stop with it.
    host_.SetCheck(1008, 0);
    // Setting a button from the program does not clear its neighbours, so 1008 had to be cleared
    // first. Otherwise two buttons would be checked and the group would have no single tab stop.
    host_.SetCheck(1005, 1);
    Find<QWidget>(&window, 1004)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focused(), 1005);
}

// Changes the jukebox switch and the count in the dialog, presses Enter, and expects the ini file
// to keep its old values. It is the counterpart of the next test, where closing by Cancel saves
// the same two settings.
TEST_F(MainDialogTest, EnterEndsTheProgramWithOkAndLeavesTheModeAsItWas) {
    struct Case {
        int focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // The cases cover Enter in an edit field with both the main and the keypad key, then in the
    // drop-down list and on the check box, two kinds of control that could use the key themselves.
    for (Case c :
         {Case{1000, Qt::Key_Return, Qt::NoModifier}, Case{1000, Qt::Key_Enter, Qt::KeypadModifier},
          Case{1004, Qt::Key_Return, Qt::NoModifier}, Case{1012, Qt::Key_Return, Qt::NoModifier}}) {
        SCOPED_TRACE("focus in " + std::to_string(c.focus));
        // Written afresh for each case, so a wrong save in one case can't carry over into the
        // next.
        WriteIni("[MODE]\nMULTI=0\nCOUNT=7\n");
        // Has to be registered before InitInstance, which runs the dialog modally and returns
        // after it has closed.
        WhenDialog(res::kMainDialog, [&](TemplateWindow* w) {
            // The switch comes before the count: with MULTI=0 the count field starts disabled and
            // would take no typing.
            Click(Find<QCheckBox>(w, 1012, true));
            TypeInto(Find<QLineEdit>(w, 1013, true), "12");
            TypeInto(Find<QLineEdit>(w, 1000, true), "15");
            QWidget* target = Find<QWidget>(w, c.focus);
            target->setFocus();
            QTest::keyClick(target, c.key, c.modifiers);
        });
        CUtabaApp app;
        // InitInstance returns false once the dialog is done, so the application has no message
        // loop of its own to enter.
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.MainDialogResult(), IDOK);
        // The dialog held a checked switch and the count 12 when it closed, so 0 and 7 prove that
        // nothing was written.
        EXPECT_EQ(Ini("MODE", "MULTI"), "0");
        EXPECT_EQ(Ini("MODE", "COUNT"), "7");
    }
}

// The three ways out must be equivalent: each gives IDCANCEL and writes the switch and the count
// as they stood in the dialog, turning 0 and 1 into 1 and 12.
TEST_F(MainDialogTest, EscapeCloseBoxAndCloseButtonSaveTheModeThenClose) {
    enum class Way { Escape, CloseBox, CloseButton };
    for (Way way : {Way::Escape, Way::CloseBox, Way::CloseButton}) {
        SCOPED_TRACE(static_cast<int>(way));
        WriteIni("[MODE]\nMULTI=0\nCOUNT=1\n");
        WhenDialog(res::kMainDialog, [&](TemplateWindow* w) {
            Click(Find<QCheckBox>(w, 1012, true));
            TypeInto(Find<QLineEdit>(w, 1013, true), "12");
            // Escape is sent to the edit field and not to the window, so this also checks that a
            // focused field lets the key through to the dialog.
            if (way == Way::Escape)
                QTest::keyClick(Find<QLineEdit>(w, 1013), Qt::Key_Escape);
            else if (way == Way::CloseBox)
                w->close();
            else
                Click(Find<QPushButton>(w, 2, true));
        });
        CUtabaApp app;
        app.InitInstance();
        EXPECT_EQ(app.MainDialogResult(), IDCANCEL);
        EXPECT_EQ(Ini("MODE", "MULTI"), "1");
        EXPECT_EQ(Ini("MODE", "COUNT"), "12");
    }
}

// Follows the number 35 through a change of tempo and back. The field is disabled and enabled
// again, but its text must survive.
TEST_F(MainDialogTest, TempoChoiceEnablesTheOtherTempoAndKeepsItsNumber) {
    TemplateWindow& window = Open();
    auto* fast = Find<QRadioButton>(&window, 1005);
    auto* normal = Find<QRadioButton>(&window, 1006);
    auto* other = Find<QRadioButton>(&window, 1008);
    auto* value = Find<QLineEdit>(&window, 1009);
    ASSERT_TRUE(fast && normal && other && value);
    EXPECT_FALSE(value->isEnabled());

    Click(other);
    EXPECT_TRUE(value->isEnabled());
    EXPECT_TRUE(other->isChecked());
    EXPECT_FALSE(normal->isChecked()) << "a click clears the others of the group";
    // A value different from the default 50, so that a field reset by the change of tempo would be
    // noticed.
    TypeInto(value, "35");

    Click(fast);
    EXPECT_FALSE(value->isEnabled());
    EXPECT_EQ(value->text(), "35");
    EXPECT_TRUE(fast->isChecked());
    EXPECT_FALSE(other->isChecked());

    Click(other);
    Click(other);  // a second click leaves it checked
    EXPECT_TRUE(other->isChecked());
    EXPECT_TRUE(value->isEnabled());
    EXPECT_EQ(value->text(), "35");

    // The program sets one button at a time and raises no command.
    host_.SetCheck(1006, 1);
    // Two checked buttons at once are the proof that the call touched just the one it named,
    // without Qt's own exclusive grouping stepping in. The field stays enabled for the same
    // reason: no click command ran for 1006.
    EXPECT_TRUE(other->isChecked());
    EXPECT_TRUE(normal->isChecked());
    EXPECT_TRUE(value->isEnabled());
}

TEST_F(MainDialogTest, JukeboxSwitchEnablesTheCountAtOnceAndKeepsIt) {
    TemplateWindow& window = Open();
    auto* jukebox = Find<QCheckBox>(&window, 1012);
    auto* count = Find<QLineEdit>(&window, 1013);
    ASSERT_TRUE(jukebox && count);
    EXPECT_FALSE(count->isEnabled());

    Click(jukebox);
    EXPECT_TRUE(count->isEnabled());
    // The dialog's state changes with the click itself, not when the dialog is closed.
    EXPECT_EQ(dialog_.State()->jukebox, 1);
    TypeInto(count, "9");

    Click(jukebox);
    EXPECT_FALSE(count->isEnabled());
    // Switching the jukebox off disables the field without clearing it, so the 9 is there when it
    // is switched on again.
    EXPECT_EQ(count->text(), "9");
    EXPECT_EQ(dialog_.State()->jukebox, 0);
}

// Puts the dialog into a state unlike its defaults, opens the about box through the context menu,
// and compares a snapshot from before with one from after.
TEST_F(MainDialogTest, AboutBoxOpensFromTheContextMenuAndChangesNothing) {
    TemplateWindow& window = Open();
    TypeInto(Find<QLineEdit>(&window, 1000), "12");
    Click(Find<QRadioButton>(&window, 1008));
    TypeInto(Find<QLineEdit>(&window, 1009), "44");
    // Reads through the host, as the dialog code does, and covers texts, check states, enabled
    // states and the selected colour entry.
    auto snapshot = [&] {
        QStringList values;
        for (int id : {1000, 1001, 1002, 1009, 1013})
            values << QString::fromStdString(host_.GetText(id));
        // Check state and enabled state are joined into one string per button, so a change in
        // either makes the lists differ.
        for (int id : {1005, 1006, 1007, 1008, 1012})
            values << QString::number(host_.GetCheck(id)) + QString::number(host_.IsEnabled(id));
        values << QString::number(host_.GetCurSel(1004));
        return values;
    };
    const QStringList before = snapshot();
    const ColourRef colour = dialog_.State()->eyeColour;

    bool menuSeen = false, aboutSeen = false;
    // The menu and the about box both hold up the event that opens them, so both handlers must be
    // waiting before it is sent.
    When([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
         [&](QWidget* popup) {
             menuSeen = true;
             QStringList texts;
             for (QAction* action : static_cast<QMenu*>(popup)->actions())
                 texts << action->text();
             EXPECT_TRUE(texts.contains(QString::fromStdString(res::LoadText(101))))
                 << texts.join(u',').toStdString();
             QTest::keyClick(popup, Qt::Key_A);  // the entry's "(&A)"
         },
         "context menu");
    WhenDialog(res::kAboutDialog, [&](TemplateWindow* about) {
        aboutSeen = true;
        EXPECT_EQ(about->windowTitle(), Q("バージョン情報 Utaba"));
        EXPECT_EQ(about->parentWidget(), &window);
        EXPECT_LE(
            (about->frameGeometry().center() - window.frameGeometry().center()).manhattanLength(),
            1);
        QStringList texts;
        bool picture = false;
        for (QLabel* label : about->findChildren<QLabel*>()) {
            texts << label->text();
            // The pixmap's size is in device pixels, so the expected 32 x 32 is scaled by the
            // label's ratio: at 1.5 it has to be 48 x 48. The result is accumulated because the
            // other labels hold text.
            picture =
                picture || label->pixmap().size() == QSize(32, 32) * label->devicePixelRatioF();
        }
        EXPECT_TRUE(picture) << "icon 128 at 32 x 32";
        EXPECT_TRUE(texts.contains(Q("ベルム歌唱データ作成 プログラム Version 2.10")));
        Click(Find<QPushButton>(about, 1, true));
    });
    const QPoint at(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, window.mapToGlobal(at));
    // sendEvent delivers at once and returns after the menu and the box are finished, so the flags
    // can be checked directly afterwards.
    QApplication::sendEvent(&window, &event);

    EXPECT_TRUE(menuSeen);
    EXPECT_TRUE(aboutSeen);
    // The box must be gone, not merely closed over a main window that is still blocked.
    EXPECT_FALSE(OpenTemplateWindow(res::kAboutDialog));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(dialog_.State()->eyeColour, colour);
}

// Every box that a command opens belongs to the window that asks; a message box stands centred
// over it.
TEST_F(MainDialogTest, EveryBoxBelongsToTheWindowThatAsks) {
    TemplateWindow& window = Open();
    window.move(window.pos() + QPoint(-150, 90));  // anywhere but the screen's centre
    // One table for three kinds of box. `centred` is set for the message box alone, since the
    // placing of the other two is not checked.
    const struct {
        const char* what;
        bool centred;
        std::function<void()> ask;
    } asks[] = {
        {"message box", true, [&] { dialog_.ShowMessage(res::kMsgWriteDone); }},
        {"file dialog", false,
         [&] {
             host_.FileDialog({true, "BIN", dir_.File("x.BIN"), "d|*.BIN|"});
         }},
        {"colour chooser", false, [&] { host_.ChooseColour(0); }},
    };
    for (const auto& [what, centred, ask] : asks) {
        SCOPED_TRACE(what);
        bool seen = false;
        // Registered before ask(), which does not return until the box has been closed.
        WhenModal<QDialog>([&](QDialog* box) {
            seen = true;
            EXPECT_EQ(box->parentWidget(), &window);
            if (centred) {
                EXPECT_LE((box->frameGeometry().center() - window.frameGeometry().center())
                              .manhattanLength(),
                          2);
            }
            // Works on any QDialog without knowing its buttons, so one handler closes all three
            // kinds.
            box->done(0);
        });
        ask();
        // Without this, a box that did not open would pass, because the checks inside the handler
        // would not run.
        EXPECT_TRUE(seen);
    }
}

// Each palette entry shows its colour beside its name; 他 the colour that the chooser gave.
TEST_F(MainDialogTest, TheEyeColourListShowsASwatchOfEachColour) {
    TemplateWindow& window = Open();
    auto* list = Find<QComboBox>(&window, 1004);
    ASSERT_TRUE(list);
    // Samples the middle pixel, so a frame round the swatch does not matter. An entry without an
    // icon yields an invalid colour, which the check on the last entry relies on.
    auto swatch = [&](int index) -> QColor {
        const QIcon icon = list->itemIcon(index);
        if (icon.isNull())
            return {};
        // The pixmap is asked for at the list's pixel ratio, and the middle is taken from the
        // image's real size, so the sample is right on scaled screens too.
        const QImage image = icon.pixmap(list->iconSize(), list->devicePixelRatioF()).toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    for (int i = 0; i < kOtherColourEntry; ++i) {
        const ColourRef c = *EyePalette[i].colour;
        // A ColourRef keeps red in its lowest byte, then green, then blue: 0x0046AF becomes red
        // 175, green 70, blue 0.
        EXPECT_EQ(swatch(i), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF))
            << list->itemText(i).toStdString();
    }
    EXPECT_FALSE(swatch(kOtherColourEntry).isValid()) << "no colour of its own yet";
    EXPECT_GT(list->iconSize().height(), 4);
    EXPECT_LE(list->iconSize().height(), list->height());

    // Must be in place before the End key below, which selects the last entry and so opens the
    // chooser from within the key press.
    WhenModal<QColorDialog>([](QColorDialog* chooser) {
        chooser->setCurrentColor(QColor(10, 20, 30));
        chooser->accept();
    });
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(swatch(kOtherColourEntry), QColor(10, 20, 30));
    // The texts and their order stay.
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    EXPECT_EQ(texts.join(u' '), Q("黒 橙 赤 緑 青 桃 水 黄 白 他"));
}

// Separates two ways of selecting a colour: a selection made by the program moves the list and
// nothing else, while one made by the user also changes the stored colour.
TEST_F(MainDialogTest, FirstRunShowsTheDefaultsAndOnlyTheUsersSelectionSetsTheColour) {
    TemplateWindow& window = Open();
    for (int id : {1000, 1001, 1002})
        EXPECT_EQ(Find<QLineEdit>(&window, id)->text(), "0");
    EXPECT_EQ(Find<QLineEdit>(&window, 1009)->text(), "50");
    EXPECT_EQ(Find<QLineEdit>(&window, 1013)->text(), "1");
    EXPECT_FALSE(Find<QLineEdit>(&window, 1009)->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(&window, 1013)->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(&window, 1012)->isChecked());
    // Exactly one button of the group may be checked at the start, and it is 1006.
    for (int id : {1005, 1006, 1007, 1008})
        EXPECT_EQ(Find<QRadioButton>(&window, id)->isChecked(), id == 1006);
    auto* list = Find<QComboBox>(&window, 1004);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 10);
    EXPECT_EQ(list->currentText(), Q("橙"));
    const ColourRef orange = dialog_.State()->eyeColour;
    EXPECT_EQ(orange, MakeColour(175, 70, 0));

    // Selecting "他" from the program opens no colour chooser and changes no colour.
    host_.SetCurSel(1004, kOtherColourEntry);
    EXPECT_EQ(list->currentIndex(), kOtherColourEntry);
    // The list now shows the last entry while the state still holds orange, so the two may differ
    // after a selection by the program.
    EXPECT_EQ(dialog_.State()->eyeColour, orange);

    // The user's selections do.
    list->setFocus();
    // Moves from the last entry to the one above it, a palette colour, so the state changes
    // without a chooser.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentText(), Q("白"));
    EXPECT_EQ(dialog_.State()->eyeColour, MakeColour(255, 255, 255));

    QColor offered;
    WhenModal<QColorDialog>([&](QColorDialog* chooser) {
        // Read before the next line replaces it, to catch the colour that the program passed in.
        offered = chooser->currentColor();
        chooser->setCurrentColor(QColor(10, 20, 30));
        chooser->accept();
    });
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(offered, QColor(255, 255, 255)) << "the chooser starts at the current colour";
    EXPECT_EQ(dialog_.State()->eyeColour, MakeColour(10, 20, 30));
}

}  // namespace
}  // namespace utaba::qt::testing
