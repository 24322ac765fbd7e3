// Helpers of the GUI tests: a fixture with a folder of its own for the pretend executable (so
// Utaba.ini is written there), control look-up by number, and the driver that acts in modal
// windows. A modal window's exec() blocks the test, so what the user does in it is scheduled
// before the action that opens it; every step has a time-out after which the open windows are
// closed, so a failed check never hangs the suite.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/template_window.h"
#include "support/temp_dir.h"

namespace utaba::qt::testing {

// The control `id` of `window` as a T; fails the test with a clear message when it is missing,
// of another kind, or (with `mustBeEnabled`) disabled.
template <class T>
T* Find(QWidget* window, int id, bool mustBeEnabled = false) {
    T* control = window ? window->findChild<T*>(QString::number(id)) : nullptr;
    if (!control) {
        ADD_FAILURE() << "control " << id << " (" << T::staticMetaObject.className()
                      << ") is missing";
    } else if (mustBeEnabled && !control->isEnabled()) {
        ADD_FAILURE() << "control " << id << " is disabled";
    }
    return control;
}

// The visible template window of dialog `templateId`, or nullptr.
TemplateWindow* OpenTemplateWindow(int templateId);

// Closes every popup and modal window, innermost first, and every template window.
void CloseEverything();

// Runs `step` once `find` gives a visible widget that has become the active window (or, for a
// popup menu, once it is shown). Fails the test and closes every window when that does not
// happen within `timeoutMs`.
void When(std::function<QWidget*()> find, std::function<void(QWidget*)> step, const char* what,
          int timeoutMs = 5000);

// The same for the next modal widget of type T.
template <class T>
void WhenModal(std::function<void(T*)> step, int timeoutMs = 5000) {
    When([] { return qobject_cast<T*>(QApplication::activeModalWidget()); },
         [step](QWidget* w) { step(static_cast<T*>(w)); }, T::staticMetaObject.className(),
         timeoutMs);
}

// The same for template window `templateId` once it is open.
void WhenDialog(int templateId, std::function<void(TemplateWindow*)> step, int timeoutMs = 5000);

// Chooses `path` in the next file dialog.
void AnswerFileDialog(const std::string& path);

// Answers the next message box with `button`, keeping its text in `seen`; then runs `next`.
void AnswerMessage(std::vector<std::string>* seen, QMessageBox::StandardButton button,
                   std::function<void()> next = {});

// Gives `edit` the focus as a click would, then types `text` into it, replacing its text.
void TypeInto(QWidget* edit, const QString& text);
// Clicks `button` with the mouse, as the user does.
void Click(QWidget* button);

// Each test gets a folder of its own with a pretend executable "Utaba" in it; Utaba.ini is
// read from and written there. A watchdog closes every window after a while.
class QtTest : public ::testing::Test {
  protected:
    QtTest();
    ~QtTest() override;
    void SetUp() override;
    void TearDown() override;

    std::string IniPath() const { return dir_.File("Utaba.ini"); }
    void WriteIni(const std::string& text);
    std::string Ini(const char* section, const char* key);

    utaba::testing::TempDir dir_;

  private:
    QPointer<QTimer> watchdog_;
};

}  // namespace utaba::qt::testing
