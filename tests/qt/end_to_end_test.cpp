// A user's whole session on the real Qt windows: a sound file loaded, tempo and eye colour set,
// the song written to a card, a jukebox record beside it, and the song program spliced into the
// card's main program behind a recognition word. And the progress window of a slow copy.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "dialogs/utaba_dlg.h"
#include "platform/qt/qt_dialog_host.h"
#include "qt_driver.h"
#include "res/messages.h"
#include "support/program_builders.h"
#include "support/wav_builder.h"
#include "toolkit/file.h"
#include "toolkit/text.h"

namespace utaba::qt::testing {
namespace {

using utaba::testing::Bytes;
using utaba::testing::ReadBytes;
using utaba::testing::WriteBytes;

// The user picks `index` in a drop-down list.
void Pick(QComboBox* list, int index) {
    ASSERT_TRUE(list);
    list->setCurrentIndex(index);
    emit list->activated(index);
}

class EndToEndTest : public QtTest {
  protected:
    std::string Card(const std::string& name) { return dir_.File("card/" + name); }
    QWidget* Control(int id) { return host_.Window().Control(id); }

    CUtabaDlg dialog_;
    QtDialogHost host_{dialog_, nullptr};
};

TEST_F(EndToEndTest, SongOntoACardThenAJukeboxRecordThenTheSplice) {
    const std::string wav = dir_.File("music/song.wav");
    WriteBytes(wav, utaba::testing::WavFile(8000, 1, 48000));  // 3 s
    const Bytes multi = utaba::testing::ProgramBuilder().Jump(5).End().bytes();
    WriteBytes(dir_.File("VELM2/VELM_SONG.BIN"), utaba::testing::ProgramBuilder().End().bytes());
    WriteBytes(dir_.File("VELM2/VELM_MULTI.BIN"), multi);
    utaba::testing::WriteText(dir_.File("Ninshiki.csv"),
                              Utf8ToCp932("h\r\n32,おはよう,,,12,,\r\n32,歌って,,,30,,\r\n"));
    constexpr int32_t kA = utaba::testing::kStdProgramAt;
    const Bytes main = utaba::testing::StandardMainImage(30).MeasuredProgram(kA, 50).bytes();
    WriteBytes(Card("STARTUP.BIN"), main);

    host_.Open();
    host_.Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host_.Window()));
    std::vector<std::string> seen;

    // Load the sound file: its length goes into the sung part.
    AnswerFileDialog(wav);
    Click(Control(res::kIdLoad));
    EXPECT_EQ(qobject_cast<QLineEdit*>(Control(res::kIdSong))->text(), "30");

    // Tempo and eye colour, then the song onto the card.
    Click(Control(res::kIdTempoFast));
    Pick(qobject_cast<QComboBox*>(Control(res::kIdEyeColour)), 8);  // "白"
    AnswerFileDialog(Card("SONG_DATA.BIN"));
    AnswerMessage(&seen, QMessageBox::Ok);
    Click(Control(res::kIdWrite));
    EXPECT_EQ(ReadBytes(Card("SONG_DATA.BIN")),
              (Bytes{0, 0, 30, 0, 0, 0, 20, 0, 255, 0, 255, 0, 255, 0, 0, 0}));
    EXPECT_EQ(ReadBytes(Card("VELM_SONG.wav")), ReadBytes(wav));

    // A jukebox record of five songs beside it.
    Click(Control(res::kIdJukebox));
    TypeInto(Control(res::kIdSongCount), "5");
    AnswerFileDialog(Card("SONG05.BIN"));
    AnswerMessage(&seen, QMessageBox::Ok);
    Click(Control(res::kIdWrite));
    EXPECT_EQ(ReadBytes(Card("SONG_NO.BIN")), (Bytes{0, 5}));
    EXPECT_EQ(ReadBytes(Card("SONG05.wav")), ReadBytes(wav));

    // The song program behind the word "歌って": picked in the list, overwritten in place.
    AnswerFileDialog(Card("STARTUP.BIN"));
    std::string shownNumber;
    WhenDialog(res::kPickerDialog, [&](TemplateWindow* picker) {
        auto* list = Find<QComboBox>(picker, res::kIdWordList, true);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->itemText(1).toStdString(), "歌って");
        Pick(list, 0);
        Pick(list, 1);
        shownNumber = Find<QLineEdit>(picker, res::kIdRecognitionNumber)->text().toStdString();
        AnswerMessage(&seen, QMessageBox::Yes, [&] { AnswerMessage(&seen, QMessageBox::Ok); });
        Click(Find<QPushButton>(picker, res::kIdOk, true));
    });
    Click(Control(res::kIdWrite));
    EXPECT_EQ(shownNumber, "30");

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], res::LoadText(res::kMsgCopyAndWriteDone));
    EXPECT_EQ(seen[1], res::LoadText(res::kMsgCopyAndWriteDone));
    EXPECT_EQ(seen[2], res::LoadText(res::kMsgOverwriteOrAppend));
    EXPECT_EQ(seen[3], res::LoadText(res::kMsgProgramWritten));

    Bytes expected = main;
    const Bytes header = {0x81, 0, 0, 0, 0, 50, 0, 0, 0};
    std::copy(header.begin(), header.end(), expected.begin() + kA);
    utaba::testing::PutLe32(expected, kA + 1, kA + 9);
    Bytes moved = multi;
    utaba::testing::PutLe32(moved, 1, kA + 9 + 5);
    std::copy(moved.begin(), moved.end(), expected.begin() + kA + 9);
    EXPECT_EQ(ReadBytes(Card("STARTUP.BIN")), expected);
    EXPECT_EQ(Ini("PROGRAM", "BINARY_DISPATCH"), "30");
    EXPECT_EQ(Ini("PROGRAM", "DATA_PATH"), Card("SONG05.BIN"));
}

// The user types a record's name, switches the file type of the save dialog, and presses Enter:
// the typed name is written, never a pattern's text, and the lists match names whatever their
// case.
TEST_F(EndToEndTest, SwitchingTheSaveDialogsFileTypeKeepsTheTypedName) {
    for (const char* name : {"song01.bin", "SONG03.BIN", "Song04.Bin", "notes.txt"})
        WriteBytes(Card(name), Bytes(16, 0));
    WriteIni("[MODE]\nMULTI=1\nCOUNT=3\n[PROGRAM]\nDATA_PATH=" + Card("SONG03.BIN") + "\n");
    host_.Open();
    host_.Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host_.Window()));

    QStringList listed, namesAfterSwitch;
    std::vector<std::string> seen;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        auto* files = dialog->findChild<QAbstractItemView*>("listView");
        ASSERT_TRUE(edit && types && files);
        QTest::qWait(200);  // the folder is read in the background
        for (int row = 0; row < files->model()->rowCount(files->rootIndex()); ++row)
            listed << files->model()->index(row, 0, files->rootIndex()).data().toString();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "SONG02.BIN");
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down);  // ベルムプログラム (STARTUP.BIN)
        namesAfterSwitch << types->currentText() << edit->text();
        AnswerMessage(&seen, QMessageBox::Ok);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    Click(Control(res::kIdWrite));

    listed.sort();
    EXPECT_EQ(listed, (QStringList{"SONG03.BIN", "Song04.Bin", "song01.bin"}));
    EXPECT_EQ(namesAfterSwitch, (QStringList{QString::fromUtf8("ベルムプログラム"), "SONG02.BIN"}));
    EXPECT_EQ(seen, std::vector<std::string>{res::LoadText(res::kMsgWriteDone)});
    EXPECT_EQ(ReadBytes(Card("SONG02.BIN")).size(), 16u);
    EXPECT_EQ(Ini("PROGRAM", "DATA_PATH"), Card("SONG02.BIN"));
}

TEST_F(EndToEndTest, ASlowCopyShowsItsProgressAndLetsNothingElseStart) {
    host_.Open();
    host_.Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host_.Window()));
    // The work lasts until the test has seen its window (at most 10 s), however slowly the
    // machine runs the test's timers.
    std::atomic<bool> released{false};
    QString label;
    When(
        []() -> QWidget* {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                for (auto* bar : top->findChildren<QProgressBar*>()) {
                    if (bar->isVisible())
                        return bar->window();
                }
            }
            return nullptr;
        },
        [&](QWidget* progress) {
            label = progress->findChild<QLabel*>()->text();
            // A click on Write meanwhile starts nothing (no file dialog is asked for), nor do
            // Escape and the close box.
            Click(Control(res::kIdWrite));
            QTest::keyClick(&host_.Window(), Qt::Key_Escape);
            host_.Window().close();
            released = true;
        },
        "progress window");
    bool ran = false;
    host_.RunWithProgress("big.wav", [&] {
        for (int i = 0; i < 1000 && !released; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(label.contains("big.wav")) << label.toStdString();
    EXPECT_FALSE(host_.Ended());
    EXPECT_TRUE(host_.Window().isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(EndToEndTest, AFailureInTheWorkComesBackToTheCommand) {
    host_.Open();
    EXPECT_THROW(host_.RunWithProgress("x", [] { throw FileError(FileErrorKind::DiskFull, "x"); }),
                 FileError);
}

}  // namespace
}  // namespace utaba::qt::testing
