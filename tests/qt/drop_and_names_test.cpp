// Two additions over the main dialog in the real Qt window: a file dropped on it is loaded as
// Load's dialog loads it, and a Write that would open with no name offers the record's own.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "dialogs/utaba_dlg.h"
#include "platform/qt/qt_dialog_host.h"
#include "qt_driver.h"
#include "res/messages.h"
#include "support/fixture_bytes.h"
#include "support/wav_builder.h"

namespace utaba::qt::testing {
namespace {

using utaba::testing::Bytes;
using utaba::testing::ReadBytes;
using utaba::testing::WriteBytes;

// Drags `paths` over `target` and drops them there, as the user does from a file manager;
// whether the window took the drag.
bool DragAndDrop(QWidget* target, const std::vector<std::string>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return enter.isAccepted();
}

class DropAndNamesTest : public QtTest {
  protected:
    std::string Card(const std::string& name) { return dir_.File("card/" + name); }
    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(host_.Window().Control(id)); }

    CUtabaDlg dialog_;
    QtDialogHost host_{dialog_, nullptr};
};

TEST_F(DropAndNamesTest, ADroppedSoundIsWrittenUnderTheOfferedJukeboxName) {
    const std::string wav = Card("song.wav");
    WriteBytes(wav, utaba::testing::WavFile(8000, 1, 48000));  // 3 s
    WriteBytes(Card("SONG01.BIN"), Bytes(16, 0));
    WriteBytes(Card("SONG02.BIN"), Bytes(16, 0));
    WriteBytes(Card("other.wav"), utaba::testing::WavFile(8000, 1, 16000));
    host_.Open();
    host_.Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host_.Window()));

    // Two files at once are not taken, and change nothing.
    EXPECT_FALSE(DragAndDrop(Edit(res::kIdIntro), {wav, Card("other.wav")}));
    EXPECT_EQ(Edit(res::kIdSong)->text(), "0");
    // One, dropped on a field, is the window's: the sound's length goes into the sung part,
    // not its name into the field.
    EXPECT_TRUE(DragAndDrop(Edit(res::kIdIntro), {wav}));
    EXPECT_EQ(Edit(res::kIdSong)->text(), "30");
    EXPECT_EQ(Edit(res::kIdIntro)->text(), "0");
    EXPECT_EQ(Ini("PROGRAM", "SOUND_PATH"), wav);

    // Jukebox, count 3, Write: the dialog offers the first free name beside the sound.
    Click(host_.Window().Control(res::kIdJukebox));
    TypeInto(Edit(res::kIdSongCount), "3");
    QString offered, folder;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        offered = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        folder = dialog->directory().absolutePath();
        static_cast<QDialog*>(dialog)->accept();  // as offered
    });
    std::string said;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        said = box->text().toStdString();
        box->button(QMessageBox::Ok)->click();
    });
    Click(host_.Window().Control(res::kIdWrite));
    EXPECT_EQ(offered.toStdString(), "SONG03.BIN");
    EXPECT_EQ(folder.toStdString(), dir_.File("card"));
    EXPECT_EQ(said, res::LoadText(res::kMsgCopyAndWriteDone));
    EXPECT_EQ(ReadBytes(Card("SONG03.BIN")).size(), 16u);
    EXPECT_EQ(ReadBytes(Card("SONG03.BIN"))[2], 30);
    EXPECT_EQ(ReadBytes(Card("SONG03.wav")), ReadBytes(wav));
    EXPECT_EQ(ReadBytes(Card("SONG_NO.BIN")), (Bytes{0, 3}));

    // The next Write offers the name just written, as before.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        offered = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        static_cast<QDialog*>(dialog)->reject();
    });
    Click(host_.Window().Control(res::kIdWrite));
    EXPECT_EQ(offered.toStdString(), "SONG03.BIN");

    // A dropped record fills the fields, as Load does.
    WriteBytes(Card("OLD.BIN"), Bytes{5, 0, 7, 0, 9, 0, 30, 0, 1, 0, 2, 0, 3, 0, 0, 0});
    EXPECT_TRUE(DragAndDrop(&host_.Window(), {Card("OLD.BIN")}));
    EXPECT_EQ(Edit(res::kIdIntro)->text(), "5");
    EXPECT_EQ(Edit(res::kIdSong)->text(), "7");
    EXPECT_EQ(Ini("PROGRAM", "DATA_PATH"), Card("OLD.BIN"));
}

TEST_F(DropAndNamesTest, AnEmptySingleSongWriteOffersSongData) {
    host_.Open();
    QString offered;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        offered = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        static_cast<QDialog*>(dialog)->reject();
    });
    Click(host_.Window().Control(res::kIdWrite));
    EXPECT_EQ(offered.toStdString(), "SONG_DATA.BIN");
}

}  // namespace
}  // namespace utaba::qt::testing
