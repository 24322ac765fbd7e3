// The recognition word picker on the real Qt window.
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "dialogs/ninshiki_dlg.h"
#include "dialogs/utaba_dlg.h"
#include "platform/qt/qt_dialog_host.h"
#include "qt_driver.h"
#include "res/messages.h"

namespace utaba::qt::testing {
namespace {

class PickerTest : public QtTest {};

// Two boxes appear in turn: one before the picker shows, and a refusal when OK meets a text that
// is no number. The picker has to survive the refusal and then close by Cancel.
TEST_F(PickerTest, RefusesATextWithoutANumberAndKeepsTheFocusOnIt) {
    CUtabaDlg mainDialog;
    QtDialogHost mainHost(mainDialog, nullptr);
    mainHost.Open();
    // The picker gets a pointer into the main dialog's state, so mainDialog must outlive it. The
    // 23 is the number its field shows at the start.
    CNinshikiDlg picker(&mainDialog.State()->wordList, 23);

    // The test's folder has no word file: message 102 comes before the picker shows.
    // It belongs to the picker, which already stands at its place over the main dialog.
    mainHost.Window().move(mainHost.Window().pos() + QPoint(120, -80));
    QString first, refusal;
    // Both this handler and the next are registered before RunModal, which blocks until the picker
    // has closed.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        first = box->text();
        auto* asking = qobject_cast<TemplateWindow*>(box->parentWidget());
        EXPECT_TRUE(asking && asking->Template().id == res::kPickerDialog);
        EXPECT_LE((box->frameGeometry().center() - mainHost.Window().frameGeometry().center())
                      .manhattanLength(),
                  2);
        box->button(QMessageBox::Ok)->click();
    });
    bool stayedOpen = false;
    WhenDialog(res::kPickerDialog, [&](TemplateWindow* window) {
        EXPECT_EQ(window->parentWidget(), &mainHost.Window());
        EXPECT_EQ(window->font().pixelSize(), 11) << "MS Shell Dlg 8 pt";
        EXPECT_TRUE(QFontMetrics(window->font()).inFont(QChar(0x8A8D)));
        EXPECT_LE((window->frameGeometry().center() - mainHost.Window().frameGeometry().center())
                      .manhattanLength(),
                  1);
        EXPECT_EQ(window->focusWidget(), Find<QPushButton>(window, 1)) << "focus starts on OK";
        auto* number = Find<QLineEdit>(window, 1009, true);
        ASSERT_TRUE(number);
        EXPECT_EQ(number->text(), "23");

        TypeInto(number, "abc");
        // The click on OK waits inside the refusal box, so the handler that dismisses it has to be
        // set first.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            refusal = box->text();
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            box->button(QMessageBox::Ok)->click();
        });
        Click(Find<QPushButton>(window, 1, true));
        // Recorded here because by the time RunModal returns the picker has closed.
        stayedOpen = window->isVisible();
        EXPECT_EQ(window->focusWidget(), number);
        // The refused text is selected as a whole, so the user's next typing replaces it.
        EXPECT_EQ(number->selectedText(), "abc");
        // Cancel leaves without checking the number, so the refused "abc" does not hold the picker
        // open.
        Click(Find<QPushButton>(window, 2, true));
    });
    EXPECT_EQ(mainHost.RunModal(picker), IDCANCEL);
    EXPECT_EQ(first.toStdString(), res::LoadText(102));
    EXPECT_EQ(refusal.toStdString(), res::LoadText(61712));
    EXPECT_TRUE(stayedOpen);
}

}  // namespace
}  // namespace utaba::qt::testing
