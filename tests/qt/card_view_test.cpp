// The card view in the real Qt windows, as a user drives it from the keyboard: the context
// menu's entry, the card's rows, a file chosen and one of its kept copies put back after the
// question, another folder from the folder chooser, and the loaded sound on 読込み.
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "commands/restore_command.h"
#include "dialogs/utaba_dlg.h"
#include "platform/qt/qt_dialog_host.h"
#include "qt_driver.h"
#include "res/card_view_texts.h"
#include "res/messages.h"
#include "support/copy_gate.h"
#include "support/program_builders.h"
#include "support/wav_builder.h"
#include "toolkit/file_seam.h"
#include "toolkit/kept_copies.h"

namespace utaba::qt::testing {
namespace {

using utaba::testing::Bytes;
using utaba::testing::ReadBytes;
using utaba::testing::WriteBytes;

// The progress window, once it is shown.
QWidget* ProgressWindow() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->findChild<QProgressBar*>())
            return top;
    }
    return nullptr;
}

QStringList Rows(QListWidget* list) {
    QStringList rows;
    for (int i = 0; list && i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

class CardViewTest : public QtTest {
  protected:
    std::string Card(const std::string& name) { return dir_.File("card/" + name); }
    QWidget* Control(int id) { return host_.Window().Control(id); }

    void Start() {
        host_.Open();
        host_.Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host_.Window()));
    }
    void Write(const std::string& path, std::vector<std::string>* seen) {
        AnswerFileDialog(path);
        AnswerMessage(seen, QMessageBox::Ok);
        Click(Control(res::kIdWrite));
    }
    // Chooses カードの内容... in the main dialog's context menu with the menu key, Down and
    // Enter.
    void ChooseCardViewEntry() {
        When([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
             [](QWidget* popup) {
                 QTest::keyClick(popup, Qt::Key_Down);
                 QTest::keyClick(popup, Qt::Key_Return);
             },
             "context menu");
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(20, 20),
                                host_.Window().mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(&host_.Window(), &event);
    }
    // Opens the card view from the context menu; `step` is the user in it. The view opens beside
    // the main dialog, so this returns once `step` has run, with the view open unless `step`
    // closed it.
    void OpenCardView(std::function<void(TemplateWindow*)> step) {
        auto ran = std::make_shared<bool>(false);
        WhenDialog(res::kCardViewDialog, [step = std::move(step), ran](TemplateWindow* view) {
            step(view);
            *ran = true;
        });
        ChooseCardViewEntry();
        EXPECT_TRUE(QTest::qWaitFor([ran] { return *ran; }, 10000));
    }
    void ActivateMain() {
        host_.Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host_.Window()));
    }

    CUtabaDlg dialog_;
    QtDialogHost host_{dialog_, nullptr};
};

TEST_F(CardViewTest, FromTheMenuToAKeptCopyPutBackFromTheKeyboard) {
    const std::string wav = dir_.File("music/song.wav");
    WriteBytes(wav, utaba::testing::WavFile(8000, 1, 48000));  // 3 s
    Start();
    std::vector<std::string> seen;
    AnswerFileDialog(wav);
    Click(Control(res::kIdLoad));
    // The loaded sound, as its tip and description on 読込み; the button itself is unchanged.
    EXPECT_EQ(Control(res::kIdLoad)->toolTip().toStdString(), "読込み中の音声: song.wav（3.0秒）");
    EXPECT_EQ(Control(res::kIdLoad)->accessibleDescription(), Control(res::kIdLoad)->toolTip());
    EXPECT_EQ(qobject_cast<QPushButton*>(Control(res::kIdLoad))->text(), "読込み");

    TypeInto(Control(res::kIdIntro), "5");
    Write(Card("SONG_DATA.BIN"), &seen);
    const Bytes first = ReadBytes(Card("SONG_DATA.BIN"));
    TypeInto(Control(res::kIdIntro), "7");
    Write(Card("SONG_DATA.BIN"), &seen);
    const Bytes second = ReadBytes(Card("SONG_DATA.BIN"));
    ASSERT_NE(first, second);
    seen.clear();

    bool viewSeen = false;
    OpenCardView([&](TemplateWindow* view) {
        viewSeen = true;
        EXPECT_EQ(view->windowTitle(), "カードの内容");
        EXPECT_EQ(view->parentWidget(), &host_.Window());
        auto* folder = Find<QLineEdit>(view, res::kIdCardFolder);
        auto* sound = Find<QLineEdit>(view, res::kIdCardSound);
        auto* rows = Find<QListWidget>(view, res::kIdCardContents);
        auto* copies = Find<QListWidget>(view, res::kIdCardCopies);
        auto* restore = Find<QPushButton>(view, res::kIdCardRestore);
        ASSERT_TRUE(folder && sound && rows && copies && restore);
        EXPECT_EQ(folder->text().toStdString(), dir_.File("card"));
        EXPECT_EQ(sound->text().toStdString(), "song.wav（3.0秒）");
        EXPECT_TRUE(sound->isReadOnly());
        EXPECT_EQ(
            Rows(rows),
            (QStringList{"SONG_DATA.BIN　前奏 7　歌 30　後奏 0（×0.1秒）　テンポ 30　目の色 橙",
                         "　音声 VELM_SONG.wav　3.0秒"}));
        EXPECT_EQ(QApplication::focusWidget(), folder);
        EXPECT_EQ(rows->accessibleName(), "カードの内容");
        EXPECT_EQ(copies->accessibleName(), "選んだファイルの保存されたコピー");

        // Tab: 参照..., the sound, the rows, where the first row, the record, is chosen and its
        // copies come.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), rows);
        QTest::keyClick(rows, Qt::Key_Down);  // the sound copy
        QTest::keyClick(rows, Qt::Key_Up);    // and back to the record
        const std::vector<KeptCopy> kept =
            KeptCopiesOf(dir_.File("backups"), Card("SONG_DATA.BIN"));
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(Rows(copies),
                  (QStringList{QString::fromStdString(kept[0].time + "　16 バイト")}));
        EXPECT_FALSE(restore->isEnabled());
        QTest::keyClick(rows, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), copies);
        EXPECT_EQ(copies->currentRow(), 0);
        EXPECT_TRUE(restore->isEnabled());
        QTest::keyClick(copies, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), restore);

        // Enter on 元に戻す...: the question, Yes, then the success box.
        AnswerMessage(&seen, QMessageBox::Yes, [&] { AnswerMessage(&seen, QMessageBox::Ok); });
        QTest::keyClick(restore, Qt::Key_Return);
        EXPECT_EQ(ReadBytes(Card("SONG_DATA.BIN")), first);
        EXPECT_TRUE(Rows(rows).front().startsWith("SONG_DATA.BIN　前奏 5"));
        EXPECT_EQ(copies->count(), 2);
        EXPECT_EQ(view->focusWidget(), rows);

        // Escape closes the view; the main dialog stays.
        view->activateWindow();
        QTest::keyClick(view, Qt::Key_Escape);
    });
    QTest::qWait(50);
    EXPECT_TRUE(viewSeen);
    EXPECT_FALSE(OpenTemplateWindow(res::kCardViewDialog));
    EXPECT_TRUE(host_.Window().isVisible());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], res::FormatText(
                           res::LoadText(res::kTextRestoreQuestion), "SONG_DATA.BIN",
                           KeptCopiesOf(dir_.File("backups"), Card("SONG_DATA.BIN")).back().time));
    EXPECT_EQ(seen[1], "SONG_DATA.BIN の復元に成功しました。");
    // The restore kept the file it replaced: utaba-card restore lists it and can put it back.
    const KeptCopyList list = ListKeptCopies(dir_.File("backups"), Card("SONG_DATA.BIN"));
    ASSERT_EQ(list.copies.size(), 2u);
    EXPECT_EQ(ReadBytes(list.copies[0].path), second);
}

TEST_F(CardViewTest, AnotherFolderFromTheFolderChooser) {
    WriteBytes(dir_.File("other/SONG01.BIN"), Bytes(16, 0));
    WriteBytes(dir_.File("other/SONG02.BIN"), Bytes(16, 0));
    Start();
    EXPECT_EQ(Control(res::kIdLoad)->toolTip().toStdString(),
              "読込み中の音声: 音声ファイルは読み込まれていません");
    QStringList shown;
    OpenCardView([&](TemplateWindow* view) {
        auto* rows = Find<QListWidget>(view, res::kIdCardContents);
        EXPECT_EQ(Rows(rows), (QStringList{"フォルダを選んでください"}));
        WhenModal<QFileDialog>([&](QFileDialog* chooser) {
            EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
            chooser->setDirectory(QString::fromStdString(dir_.File("other")));
            auto* edit = chooser->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(edit);
            edit->setText(QString::fromStdString(dir_.File("other")));
            static_cast<QDialog*>(chooser)->accept();
        });
        Click(Find<QPushButton>(view, res::kIdCardBrowse, true));
        shown = Rows(rows);
        Click(Find<QPushButton>(view, res::kIdCancel, true));
    });
    QTest::qWait(50);
    ASSERT_GE(shown.size(), 4);
    EXPECT_TRUE(shown[0].startsWith("SONG01.BIN　前奏 0"));
    EXPECT_TRUE(shown.contains("SONG_NO.BIN　ありません"));
    EXPECT_TRUE(shown.contains("　注意: SONG01.BIN, SONG02.BIN に曲数(SONG_NO.BIN)がありません"));
}

// The view stays open while the user goes on in the main dialog: a Load there is told in it, the
// progress window of a Write's copy blocks it too, and each Write is read again in the view,
// which follows it to the card while it shows the last record's folder and keeps a folder chosen
// in it; the menu entry brings it back to the front, and closing the main dialog closes it.
TEST_F(CardViewTest, TheOpenViewShowsEachWriteOfTheMainDialog) {
    const std::string wav = dir_.File("music/song.wav");
    WriteBytes(wav, utaba::testing::WavFile(8000, 1, 48000));  // 3 s
    WriteBytes(dir_.File("other/SONG01.BIN"), Bytes(16, 0));
    Start();
    TemplateWindow* view = nullptr;
    OpenCardView([&](TemplateWindow* open) { view = open; });
    ASSERT_TRUE(view);
    auto* folder = Find<QLineEdit>(view, res::kIdCardFolder);
    auto* rows = Find<QListWidget>(view, res::kIdCardContents);
    ASSERT_TRUE(folder && rows);
    EXPECT_EQ(Rows(rows), (QStringList{"フォルダを選んでください"}));

    ActivateMain();
    AnswerFileDialog(wav);
    Click(Control(res::kIdLoad));
    EXPECT_EQ(Find<QLineEdit>(view, res::kIdCardSound)->text().toStdString(), "song.wav（3.0秒）");

    // The copy is held at its flush, so that its progress window comes; meanwhile the view
    // takes neither keys nor its close box.
    utaba::testing::CopyGate gate("~VELM_SONG.wav.", 1, FileStep::Flush);
    ScopedFileFaults held(gate);
    When([&]() -> QWidget* { return gate.Held() ? ProgressWindow() : nullptr; },
         [&](QWidget*) {
             QTest::keyClick(rows, Qt::Key_Escape);
             view->close();
             EXPECT_TRUE(view->isVisible());
             gate.Release();
         },
         "progress window", 10000);
    std::vector<std::string> seen;
    TypeInto(Control(res::kIdIntro), "5");
    Write(Card("SONG_DATA.BIN"), &seen);
    EXPECT_TRUE(gate.Held());
    EXPECT_EQ(seen, (std::vector<std::string>{res::LoadText(res::kMsgCopyAndWriteDone)}));
    EXPECT_EQ(OpenTemplateWindow(res::kCardViewDialog), view);
    EXPECT_EQ(folder->text().toStdString(), dir_.File("card"));
    EXPECT_EQ(Rows(rows),
              (QStringList{"SONG_DATA.BIN　前奏 5　歌 30　後奏 0（×0.1秒）　テンポ 30　目の色 橙",
                           "　音声 VELM_SONG.wav　3.0秒"}));

    // Another folder typed in the view and Enter: a Write to the card reads it again and keeps
    // it.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    TypeInto(folder, QString::fromStdString(dir_.File("other")));
    QTest::keyClick(folder, Qt::Key_Return);
    ASSERT_TRUE(Rows(rows).front().startsWith("SONG01.BIN"));
    WriteBytes(dir_.File("other/SONG02.BIN"), Bytes(16, 0));
    ActivateMain();
    TypeInto(Control(res::kIdIntro), "7");
    Write(Card("SONG_DATA.BIN"), &seen);
    EXPECT_EQ(ReadBytes(Card("SONG_DATA.BIN")).at(0), 7);
    EXPECT_EQ(folder->text().toStdString(), dir_.File("other"));
    EXPECT_TRUE(Rows(rows).contains(
        QString::fromStdString("SONG02.BIN　前奏 0　歌 0　後奏 0（×0.1秒）　テンポ 30　目の色 黒")))
        << Rows(rows).join('\n').toStdString();

    // The entry again: the open view comes to the front, no second one.
    ActivateMain();
    ChooseCardViewEntry();
    EXPECT_TRUE(QTest::qWaitFor([view] { return QApplication::activeWindow() == view; }, 5000));
    int views = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<TemplateWindow*>(top);
        views += window && window->isVisible() && window->Template().id == res::kCardViewDialog;
    }
    EXPECT_EQ(views, 1);

    // 閉じる of the main dialog (Escape) closes the view too.
    ActivateMain();
    QTest::keyClick(&host_.Window(), Qt::Key_Escape);
    EXPECT_TRUE(host_.Ended());
    EXPECT_FALSE(OpenTemplateWindow(res::kCardViewDialog));
}

}  // namespace
}  // namespace utaba::qt::testing
