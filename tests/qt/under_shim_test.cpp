// The real Qt window under the system-call shim: one command of the fault sweep (tests/faults),
// driven as the user drives it, in a folder that the sweep laid out. The sweep runs this test
// alone (--gtest_filter=UnderTheShim.*) with UTABA_FAULT_SCENARIO, UTABA_FAULT_FOLDER and the
// shim loaded; ordinary runs skip it (it is left out of the test list). It prints the messages
// that the user saw, one a line, "0\t<text>" with a line break as "\n".
//
// Every modal window is answered as it comes, whatever the fault made of the command: file
// dialogs from a list of paths, questions from a list of answers, every other message box
// with OK, and the picker with a typed number. The shim counts from the moment the command's
// file is chosen, so the file dialog's own look at the folder is not counted.

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "dialogs/utaba_dlg.h"
#include "platform/qt/qt_dialog_host.h"
#include "qt_driver.h"
#include "res/templates.h"
#include "support/shim_arm.h"
#include "toolkit/app_paths.h"

namespace utaba::qt::testing {
namespace {

// What the user does in the scenarios that the sweep runs on the window.
struct Story {
    const char* name;
    const char* load;   // the file loaded before the command, or nullptr
    const char* write;  // the file chosen for Write
    std::vector<QMessageBox::StandardButton> answers;  // to the questions, in order
};

const Story kStories[] = {
    {"write-copy", "card/song.wav", "card/SONG_DATA.BIN", {}},
    {"splice-header", nullptr, "card/STARTUP.BIN", {}},
    {"splice-measured-yes", nullptr, "card/STARTUP.BIN", {QMessageBox::Yes}},
    {"splice-append-112", nullptr, "card/STARTUP.BIN", {QMessageBox::Ok}},
    {"splice-append-no", nullptr, "card/STARTUP.BIN", {QMessageBox::No}},
};

// Answers every modal window as it appears, until stopped.
class User : public QObject {
  public:
    User(std::deque<std::string> files, std::string armAt,
         std::deque<QMessageBox::StandardButton> answers)
        : files_(std::move(files)), armAt_(std::move(armAt)), answers_(std::move(answers)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
        timer_.start();
    }

    const std::vector<std::string>& Seen() const { return seen_; }

  private:
    bool Handled(QWidget* w) {
        for (const auto& p : handled_) {
            if (p == w)
                return true;
        }
        return false;
    }

    // A window is answered once it is shown and has become the active window, as a user
    // answers it; before that its fields may not be set up yet.
    static bool Ready(QWidget* w) {
        if (!w->isVisible())
            return false;
        if (QApplication::activeWindow() != w)
            w->activateWindow();
        return QApplication::activeWindow() == w;
    }

    void Look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || Handled(modal) || !Ready(modal))
            return;
        handled_.emplace_back(modal);
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (files_.empty()) {
                dialog->reject();
                return;
            }
            const std::string path = files_.front();
            files_.pop_front();
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path));
            if (path == armAt_)
                utaba::testing::ArmShim(true);
            static_cast<QDialog*>(dialog)->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen_.push_back(box->text().toStdString());
            const bool question = box->button(QMessageBox::Cancel) || box->button(QMessageBox::Yes);
            QMessageBox::StandardButton answer = QMessageBox::Ok;
            if (question && !answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
            box->button(answer)->click();
        } else if (auto* window = qobject_cast<TemplateWindow*>(modal);
                   window && window->Template().id == res::kPickerDialog) {
            qobject_cast<QLineEdit*>(window->Control(res::kIdRecognitionNumber))->setText("30");
            qobject_cast<QAbstractButton*>(window->Control(res::kIdOk))->click();
        } else {
            handled_.pop_back();  // the progress window: it goes away by itself
        }
    }

    std::deque<std::string> files_;
    std::string armAt_;
    std::deque<QMessageBox::StandardButton> answers_;
    std::vector<std::string> seen_;
    std::vector<QPointer<QWidget>> handled_;
    QTimer timer_;
};

TEST(UnderTheShim, RunsOneCommandOfTheSweep) {
    const char* name = std::getenv("UTABA_FAULT_SCENARIO");
    const char* folder = std::getenv("UTABA_FAULT_FOLDER");
    if (!name || !folder)
        GTEST_SKIP() << "run by the fault sweep";
    const Story* story = nullptr;
    for (const Story& s : kStories) {
        if (std::string(s.name) == name)
            story = &s;
    }
    ASSERT_TRUE(story) << "no story for " << name;
    const std::string root = folder;
    OverrideExecutablePath(root + "/app/Utaba");
    {
        CUtabaDlg dialog;
        QtDialogHost host(dialog, nullptr);
        host.Open();
        std::deque<std::string> files;
        if (story->load)
            files.push_back(root + "/" + story->load);
        const std::string write = root + "/" + story->write;
        files.push_back(write);
        User user(files, write, {story->answers.begin(), story->answers.end()});
        if (story->load)
            Click(host.Window().Control(res::kIdLoad));
        Click(host.Window().Control(res::kIdWrite));
        utaba::testing::ArmShim(false);
        for (std::string text : user.Seen()) {
            for (size_t at; (at = text.find('\n')) != std::string::npos;)
                text.replace(at, 1, "\\n");
            std::printf("0\t%s\n", text.c_str());
        }
        std::fflush(stdout);
        CloseEverything();
    }
    OverrideExecutablePath("");
}

}  // namespace
}  // namespace utaba::qt::testing
