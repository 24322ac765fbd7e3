// The progress window of a slow sound copy in the real Qt window: the user writes a song with a
// large sound, sees how far the copy is, and stops it with キャンセル, Escape or the close box;
// the card is then as it was, byte for byte.
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "dialogs/utaba_dlg.h"
#include "platform/qt/qt_dialog_host.h"
#include "qt_driver.h"
#include "res/messages.h"
#include "support/copy_gate.h"
#include "support/fixture_bytes.h"
#include "support/wav_builder.h"
#include "toolkit/file_seam.h"

namespace utaba::qt::testing {
namespace {

using utaba::testing::Bytes;
using utaba::testing::ReadBytes;
using utaba::testing::WriteBytes;

// The progress window, once it is shown.
QWidget* ShownProgress() {
    // The window is recognised by a visible progress bar, so no class name is needed; a bar in a
    // hidden window does not count. With no such bar the answer is nullptr, which When takes as
    // "not yet" and the test later takes as "gone".
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* bar : top->findChildren<QProgressBar*>()) {
            if (bar->isVisible())
                return bar->window();
        }
    }
    return nullptr;
}

class ProgressWindowTest : public QtTest {
  protected:
    std::string Card(const std::string& name) { return dir_.File("card/" + name); }
    QWidget* Control(int id) { return host_.Window().Control(id); }

    // host_ is built from dialog_, so dialog_ must be declared first; members are destroyed in
    // reverse order, which ends the host before the dialog it refers to.
    CUtabaDlg dialog_;
    QtDialogHost host_{dialog_, nullptr};
};

TEST_F(ProgressWindowTest, ACopyStoppedAt10And50And90PercentLeavesTheCardAsItWas) {
    // Exactly 10 MiB, copied in pieces of 1 MiB: each piece is 10 %.
    const std::string wav = dir_.File("music/big.wav");
    // The data length is 10,485,760 - 44 = 10,485,716 bytes; with the 44-byte WAV header the file
    // comes to 10,485,760 bytes, so each percentage below falls exactly on the end of a piece.
    WriteBytes(wav, utaba::testing::WavFile(44100, 2, (10u << 20) - 44));
    WriteBytes(Card("SONG_DATA.BIN"), Bytes(16, 0x11));
    WriteBytes(Card("VELM_SONG.wav"), utaba::testing::WavFile(8000, 1, 16000));
    // Taken once, before any command runs, and compared after every stop, so a change left by an
    // earlier case also fails the later ones.
    const auto before = utaba::testing::FilesIn(dir_.File("card"));

    host_.Open();
    host_.Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host_.Window()));
    AnswerFileDialog(wav);
    Click(Control(res::kIdLoad));

    enum class Stop { Button, Escape, CloseBox };
    struct Case {
        const char* name;
        int percent;
        Stop stop;
    };
    const Case cases[] = {
        {"キャンセル at 10 %", 10, Stop::Button},
        {"Escape at 50 %", 50, Stop::Escape},
        {"the close box at 90 %", 90, Stop::CloseBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number is one more than the pieces already copied: 10 % gives 2, 50 % gives 6 and 90
        // % gives 10. The copy is thus held with the bar at the wanted value.
        utaba::testing::CopyGate gate("~VELM_SONG.wav.", c.percent / 10 + 1);
        // Gate and scope last for one turn of the loop, the scope ending first; the final copy
        // after the loop runs without them.
        ScopedFileFaults scope(gate);
        QString label, button, shown;
        // No bar shows -1, so the check against the percentage fails if the step never ran.
        int value = -1;
        When(
            [&]() -> QWidget* {
                QWidget* progress = ShownProgress();
                // Without the wait for the gate, the copy could move on between finding the window
                // and acting on it.
                if (!progress || !gate.Held())
                    return nullptr;
                auto* bar = progress->findChild<QProgressBar*>();
                return bar->value() == c.percent ? progress : nullptr;
            },
            [&](QWidget* progress) {
                auto* bar = progress->findChild<QProgressBar*>();
                // The texts are stored now and compared after Write returns, because the window no
                // longer exists to be asked by then.
                label = progress->findChild<QLabel*>()->text();
                button = progress->findChild<QPushButton*>()->text();
                shown = bar->text();
                value = bar->value();
                switch (c.stop) {
                    case Stop::Button:
                        Click(progress->findChild<QPushButton*>());
                        break;
                    case Stop::Escape:
                        QTest::keyClick(progress, Qt::Key_Escape);
                        break;
                    case Stop::CloseBox:
                        progress->close();
                        break;
                }
                // It stays while the copy ends.
                EXPECT_TRUE(progress->isVisible());
                // Released last: while the copy is held it cannot end, so the visibility check
                // above really sees the window after the stop was asked for.
                gate.Release();
            },
            "progress window at its percentage", 10000);
        std::string said;
        // This watch runs beside those for the progress window and the file dialog. Each looks for
        // its own kind of window, so the order in which they are set up does not matter, but all
        // must precede the click on Write.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            said = box->text().toStdString();
            box->button(QMessageBox::Ok)->click();
        });
        AnswerFileDialog(Card("SONG_DATA.BIN"));
        Click(Control(res::kIdWrite));

        EXPECT_EQ(value, c.percent);
        EXPECT_EQ(label.toStdString(),
                  res::FormatText(res::LoadText(res::kTextCopying), "big.wav"));
        EXPECT_EQ(button.toStdString(), "キャンセル");
        EXPECT_EQ(shown.toStdString(), std::to_string(c.percent) + " %");
        EXPECT_EQ(said, res::LoadText(res::kTextCopyCancelled));
        EXPECT_EQ(utaba::testing::FilesIn(dir_.File("card")), before);
        EXPECT_EQ(ShownProgress(), nullptr);
        EXPECT_TRUE(host_.Window().isVisible());
    }

    // Not stopped, the same copy goes through.
    std::string said;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        said = box->text().toStdString();
        box->button(QMessageBox::Ok)->click();
    });
    AnswerFileDialog(Card("SONG_DATA.BIN"));
    // The sound was loaded only once, before the loop, so this also shows that three stopped
    // copies leave the window ready to write it.
    Click(Control(res::kIdWrite));
    EXPECT_EQ(said, res::LoadText(res::kMsgCopyAndWriteDone));
    EXPECT_EQ(ReadBytes(Card("VELM_SONG.wav")), ReadBytes(wav));
}

}  // namespace
}  // namespace utaba::qt::testing
