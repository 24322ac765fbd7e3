/*
 * Acts on windows from timers, because a modal window's own event loop keeps firing them while the
 * test's code is blocked. The other helpers that wait for a window end in When, which polls until
 * the window is ready and then runs the step once, or reports a failure and calls CloseEverything.
 * A test therefore sets up its steps first and opens the window afterwards. The QtTest fixture
 * redirects the executable path for the whole life of a test and adds a watchdog that ends in the
 * same closing routine.
 */
#include "qt_driver.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "toolkit/app_paths.h"
#include "toolkit/settings_store.h"

namespace utaba::qt::testing {
namespace {

// Longer than a step's default 5,000 ms and the 10,000 ms of the progress window test, so a step's
// own, more exact failure comes first.
constexpr int kWatchdogMs = 20000;

bool Ready(QWidget* widget) {
    if (!widget || !widget->isVisible())
        return false;
    if (qobject_cast<QMenu*>(widget))
        return true;  // a popup is never the active window
    // Activation may take effect only later, so a false result here just means another look at the
    // next tick.
    if (QApplication::activeWindow() != widget->window())
        widget->window()->activateWindow();
    return QApplication::activeWindow() == widget->window();
}

}  // namespace

TemplateWindow* OpenTemplateWindow(int templateId) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<TemplateWindow*>(top);
        if (window && window->isVisible() && window->Template().id == templateId)
            return window;
    }
    return nullptr;
}

void CloseEverything() {
    // Each pass closes one window, and closing one may bring up another; the limit of 20 keeps a
    // window that refuses to close from looping for ever.
    for (int guard = 0; guard < 20; ++guard) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            modal->done(0);
        } else {
            break;
        }
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<TemplateWindow*>(top); window && window->isVisible())
            window->done(0);
    }
}

// A few words on a window for a failure message: its class and, for a message box, its text.
std::string DescribeWindow(QWidget* window) {
    std::string out = window->metaObject()->className();
    if (auto* box = qobject_cast<QMessageBox*>(window))
        out += ": " + box->text().toStdString();
    return out;
}

void When(std::function<QWidget*()> find, std::function<void(QWidget*)> step, const char* what,
          int timeoutMs) {
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    // The text behind `what` may be gone when the timer fires, so the closure keeps its own copy.
    QObject::connect(timer, &QTimer::timeout, timer, [=, name = std::string(what)] {
        QWidget* widget = find();
        if (Ready(widget)) {
            // The timer must stop before the step: a step can run an event loop of its own, and
            // another tick there would read the deleted clock. The timer is deleted later because
            // its own slot is still running.
            timer->stop();
            timer->deleteLater();
            delete clock;
            step(widget);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            QWidget* modal = QApplication::activeModalWidget();
            ADD_FAILURE() << "no " << name << " appeared within " << timeoutMs << " ms"
                          << (modal ? "; the open window: " + modal->windowTitle().toStdString() +
                                          " " + DescribeWindow(modal)
                                    : std::string());
            CloseEverything();
        }
    });
    timer->start();
}

void WhenDialog(int templateId, std::function<void(TemplateWindow*)> step, int timeoutMs) {
    When([templateId] { return OpenTemplateWindow(templateId); },
         [step](QWidget* w) { step(static_cast<TemplateWindow*>(w)); }, "template window",
         timeoutMs);
}

void TypeInto(QWidget* edit, const QString& text) {
    if (!edit)
        return;
    edit->setFocus(Qt::MouseFocusReason);
    // Focus given by the mouse does not select a line edit's text as Tab does, so it is selected
    // here for the keys to replace.
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->selectAll();
    QTest::keyClicks(edit, text);
}

void Click(QWidget* button) {
    if (button)
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

QtTest::QtTest() {
    // Before the fixtures' own members are made: a dialog made there finds its settings here.
    OverrideExecutablePath(dir_.File("Utaba"));
}

QtTest::~QtTest() {
    // A derived fixture's members are already destroyed here, so a dialog held there had the
    // redirected path to its end.
    OverrideExecutablePath("");
}

void QtTest::SetUp() {
    watchdog_ = new QTimer(qApp);
    watchdog_->setSingleShot(true);
    QObject::connect(watchdog_, &QTimer::timeout, [] {
        ADD_FAILURE() << "the test's windows were still open after " << kWatchdogMs << " ms";
        CloseEverything();
    });
    watchdog_->start(kWatchdogMs);
}

void QtTest::TearDown() {
    CloseEverything();
    delete watchdog_;
}

void QtTest::WriteIni(const std::string& text) {
    utaba::testing::WriteText(IniPath(), text);
}

std::string QtTest::Ini(const char* section, const char* key) {
    return GetProfileString(section, key, "(none)", IniPath());
}

void AnswerFileDialog(const std::string& path) {
    WhenModal<QFileDialog>([path](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        // A failed assertion leaves only this step; the dialog stays open until the watchdog
        // closes it.
        ASSERT_TRUE(edit);
        edit->setText(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
}

void AnswerMessage(std::vector<std::string>* seen, QMessageBox::StandardButton button,
                   std::function<void()> next) {
    WhenModal<QMessageBox>([=](QMessageBox* box) {
        seen->push_back(box->text().toStdString());
        // `next` runs while the box is still open, so it can set up the step for a window that the
        // answer will bring up.
        if (next)
            next();
        box->button(button)->click();
    });
}

}  // namespace utaba::qt::testing
