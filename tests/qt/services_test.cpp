// The Qt side of the modal services: message boxes, file dialogs, the colour chooser, and what
// Qt itself would otherwise keep on disk.
#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <filesystem>

#include "platform/qt/qt_services.h"
#include "qt_driver.h"

namespace utaba::qt::testing {
namespace {

using res::Buttons;
using res::Icon;

class ServicesTest : public QtTest {};

TEST_F(ServicesTest, MessageBoxShowsCaptionIconButtonsAndMapsTheAnswer) {
    struct Case {
        Buttons buttons;
        Icon icon;
        QMessageBox::Icon shown;
        QMessageBox::StandardButton press;  // NoButton: the Escape key
        int answer;
    };
    // An explicit icon is shown as itself, while Icon::None depends on the buttons: a warning for
    // Ok and OkCancel, a question for YesNoCancel and YesNo. Escape gives IDCANCEL where there is
    // a Cancel button and IDOK where Ok stands alone. YesNo is answered only by its button here.
    const Case cases[] = {
        {Buttons::Ok, Icon::None, QMessageBox::Warning, QMessageBox::Ok, IDOK},
        {Buttons::Ok, Icon::Error, QMessageBox::Critical, QMessageBox::NoButton, IDOK},
        {Buttons::OkCancel, Icon::Information, QMessageBox::Information, QMessageBox::Cancel,
         IDCANCEL},
        {Buttons::OkCancel, Icon::None, QMessageBox::Warning, QMessageBox::NoButton, IDCANCEL},
        {Buttons::YesNoCancel, Icon::None, QMessageBox::Question, QMessageBox::Yes, IDYES},
        {Buttons::YesNoCancel, Icon::Information, QMessageBox::Information, QMessageBox::No, IDNO},
        {Buttons::YesNoCancel, Icon::Information, QMessageBox::Information, QMessageBox::NoButton,
         IDCANCEL},
        {Buttons::YesNo, Icon::None, QMessageBox::Question, QMessageBox::No, IDNO},
    };
    // The tags are there on purpose: if Qt were left to detect the format, it could take this for
    // rich text and show a bold path without them. The plain format keeps every character of a
    // file name visible.
    const std::string text = "<b>D:/カード/SONG_DATA.BIN</b>\n2行目";
    for (const Case& c : cases) {
        SCOPED_TRACE("answer " + std::to_string(c.answer));
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), "Utaba");
            EXPECT_EQ(box->text(), QString::fromStdString(text));
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), c.shown);
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        // The call blocks until the step has pressed a button, so the step may refer to the loop's
        // case and to the text.
        EXPECT_EQ(ShowMessageBox(nullptr, {0, text, c.buttons, c.icon}), c.answer);
    }
}

TEST_F(ServicesTest, QtsOwnButtonsSpeakJapanese) {
    QStringList texts;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons())
            texts << button->text();
        box->button(QMessageBox::Cancel)->click();
    });
    ShowMessageBox(nullptr, {0, "?", Buttons::YesNoCancel, Icon::Question});
    // filter keeps each text that contains the word, so a mnemonic such as (&Y) after it does no
    // harm. A count of exactly 1 also rules out a second button with the same word.
    EXPECT_EQ(texts.filter(QString::fromUtf8("はい")).size(), 1) << texts.join(u' ').toStdString();
    EXPECT_EQ(texts.filter(QString::fromUtf8("いいえ")).size(), 1);
    EXPECT_EQ(texts.filter(QString::fromUtf8("キャンセル")).size(), 1);
}

TEST_F(ServicesTest, FilterTextBecomesNameFilters) {
    struct Case {
        std::string text;
        QStringList filters;
    };
    // The text is a run of "label|patterns|" pairs. Each becomes "label (patterns)", with
    // semicolons turned into spaces: "two|*.A;*.B|" gives "two (*.A *.B)". Brackets already in a
    // label stay, and a label without patterns is dropped.
    const Case cases[] = {
        {"音声ファイル(.wav)|*.WAV|歌唱データファイル|SONG_DATA.BIN|",
         {QString::fromUtf8("音声ファイル(.wav) (*.WAV)"),
          QString::fromUtf8("歌唱データファイル (SONG_DATA.BIN)")}},
        {"two|*.A;*.B|", {"two (*.A *.B)"}},
        {"", {}},
        {"unpaired|", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameFiltersFromText(c.text), c.filters) << c.text;
}

class FileDialogTest : public QtTest {
  protected:
    // Answers the next file dialog by typing `name` (nothing: cancel), after recording where
    // it opened.
    void Answer(const QString& name) {
        // Answer returns before the dialog opens, so the name is captured by value; the results go
        // into the fixture's fields, which outlive the step.
        WhenModal<QFileDialog>([this, name](QFileDialog* dialog) {
            folder_ = dialog->directory().absolutePath();
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(edit);
            // Read before anything is typed, so this is the name that the dialog itself offered.
            shownName_ = edit->text();
            filters_ = dialog->nameFilters();
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            edit->setText(name);
            static_cast<QDialog*>(dialog)->accept();  // public in QDialog
        });
    }
    std::string Card(const std::string& name) const { return dir_.File("card/" + name); }

    // These hold what the latest answered dialog showed; the next Answer overwrites them.
    QString folder_, shownName_;
    QStringList filters_;
};

TEST_F(FileDialogTest, OpensAtTheInitialFileAndAddsTheDefaultExtension) {
    utaba::testing::WriteText(Card("SONG_DATA.BIN"), "x");
    const FileDialogRequest save{true, "BIN", Card("SONG_DATA.BIN"),
                                 "ベルム歌唱データ|SONG_DATA.BIN|ベルムプログラム|STARTUP.BIN|"};
    Answer("mysong");
    // "mysong" has neither folder nor extension: the folder comes from the initial file and ".BIN"
    // from the request, whose extension is given without a dot.
    EXPECT_EQ(ShowFileDialog(nullptr, save), Card("mysong.BIN"));
    // Card("") ends in a slash, so parent_path() only removes the empty last part and leaves the
    // card folder itself, in the form that absolutePath() gives.
    EXPECT_EQ(folder_.toStdString(), std::filesystem::path(Card("")).parent_path().string());
    EXPECT_EQ(shownName_, "SONG_DATA.BIN");
    EXPECT_EQ(filters_.size(), 2);

    Answer("");
    // A cancelled dialog gives no value at all, not an empty path.
    EXPECT_EQ(ShowFileDialog(nullptr, save), std::nullopt);
}

TEST_F(FileDialogTest, NeverAsksBeforeOverwritingNorChecksThatTheFileExists) {
    utaba::testing::WriteText(Card("SONG_DATA.BIN"), "x");
    // An overwrite question would keep the dialog open and this step would time out.
    Answer("SONG_DATA.BIN");
    EXPECT_EQ(ShowFileDialog(nullptr, {true, "BIN", Card("SONG_DATA.BIN"), "d|*.BIN|"}),
              Card("SONG_DATA.BIN"));
    // No such file exists, yet the open dialog must accept the name, add ".wav" and return the
    // path; a dialog that insisted on an existing file would stay open.
    Answer("missing");
    EXPECT_EQ(ShowFileDialog(nullptr, {false, "wav", Card("SONG_DATA.BIN"), "d|*.WAV|"}),
              Card("missing.wav"));
}

TEST_F(FileDialogTest, AFileTypeSwitchNeverPutsAPatternIntoTheName) {
    // Qt puts the suffix of the new type's first pattern into the typed name; "*" is none. A
    // bracket in the name itself is the user's.
    QStringList names;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_TRUE(edit && types);
        edit->setText("SONG[2].BIN");
        types->setFocus();
        // The first Down selects "*.*", which has no usable suffix, so the name stays SONG[2].BIN.
        // The second selects "*.WAV;*.BIN", whose first pattern makes it SONG[2].WAV. The name is
        // noted after each key, so a wrong intermediate name is caught too.
        for (int k = 0; k < 2; ++k) {
            QTest::keyClick(types, Qt::Key_Down);
            names << edit->text();
        }
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(ShowFileDialog(nullptr, {true, "BIN", Card("SONG_DATA.BIN"),
                                       "d|*.BIN|all|*.*|wav|*.WAV;*.BIN|"}),
              Card("SONG[2].WAV"));
    EXPECT_EQ(names, (QStringList{"SONG[2].BIN", "SONG[2].WAV"}));
}

// The program speaks Japanese whatever the locale: CTest runs these tests in the C locale.
TEST_F(FileDialogTest, QtsDialogsSpeakJapaneseInTheCLocale) {
    // Under a Japanese locale the texts could be Japanese without the program's doing, and the
    // checks below would prove nothing.
    ASSERT_EQ(QLocale::system().name(), "C") << "run in the C locale";
    // The size matters: 16 bytes must appear as "16 バイト" in the size column below.
    utaba::testing::WriteText(Card("SONG_DATA.BIN"), std::string(16, 'x'));
    std::filesystem::create_directories(Card("sub"));
    QStringList buttons, labels, row, folderType;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        for (auto* b : dialog->findChildren<QPushButton*>())
            buttons << b->text();
        for (auto* l : dialog->findChildren<QLabel*>())
            labels << l->text();
        auto* view = dialog->findChild<QAbstractItemView*>("treeView");
        ASSERT_TRUE(view);
        QTest::qWait(200);  // the folder is read in the background
        const QAbstractItemModel* m = view->model();
        // Column 0 holds the name and only sorts the rows; columns 1 to 3 are size, type and date.
        // The folder's three texts go to one list and the file's to the other, so a size of 3 also
        // proves that exactly one file was listed.
        for (int r = 0; r < m->rowCount(view->rootIndex()); ++r) {
            const QModelIndex name = m->index(r, 0, view->rootIndex());
            QStringList& into = name.data().toString() == "sub" ? folderType : row;
            for (int c = 1; c < 4; ++c)
                into << m->index(r, c, view->rootIndex()).data().toString();
        }
        dialog->reject();
    });
    ShowFileDialog(nullptr, {true, "BIN", Card("SONG_DATA.BIN"), "d|*.BIN|"});
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("保存(&S)")))
        << buttons.join(u',').toStdString();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("キャンセル")));
    EXPECT_TRUE(labels.contains(QString::fromUtf8("ファイル名(&N):")));
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row[0], QString::fromUtf8("16 バイト"));
    // Three Latin letters in a row would point to an untranslated word. The pattern matches an
    // extension such as BIN as well, so the type text may not contain that either.
    EXPECT_FALSE(row[1].contains(QRegularExpression("[A-Za-z]{3}"))) << row[1].toStdString();
    // The date must start with the year, as four, two and two digits with slashes, and a space
    // before the time.
    EXPECT_TRUE(row[2].contains(QRegularExpression("^\\d{4}/\\d{2}/\\d{2} ")))
        << row[2].toStdString();
    ASSERT_EQ(folderType.size(), 3);
    EXPECT_EQ(folderType[1], QString::fromUtf8("フォルダー"));

    QStringList chooser;
    WhenModal<QColorDialog>([&](QColorDialog* dialog) {
        for (auto* b : dialog->findChildren<QPushButton*>())
            chooser << b->text();
        dialog->reject();
    });
    ShowColourChooser(nullptr, 0);
    EXPECT_TRUE(chooser.contains(QString::fromUtf8("キャンセル")))
        << chooser.join(u',').toStdString();
    EXPECT_TRUE(chooser.contains(QString::fromUtf8("カスタムカラーに追加(&A)")));
}

TEST_F(ServicesTest, ColourChooserStartsAtTheColourAndKeepsNothingOnDisk) {
    // Custom colours are shared by the whole process, not owned by one dialog, so slot 0 is set
    // first and looked at again during and after the choosers.
    QColorDialog::setCustomColor(0, QColor(1, 2, 3));
    QColor offered;
    WhenModal<QColorDialog>([&](QColorDialog* chooser) {
        // Read before the step changes the colour, so it is the colour that the chooser started
        // with.
        offered = chooser->currentColor();
        EXPECT_EQ(QColorDialog::customColor(0), QColor(1, 2, 3));
        chooser->setCurrentColor(QColor(9, 8, 7));
        chooser->accept();
    });
    // The three parts differ in both colours, so a mix-up of red and blue in either direction
    // would show: 175, 70, 0 would come out as 0, 70, 175.
    EXPECT_EQ(ShowColourChooser(nullptr, MakeColour(175, 70, 0)), MakeColour(9, 8, 7));
    EXPECT_EQ(offered, QColor(175, 70, 0));
    WhenModal<QColorDialog>([](QColorDialog* chooser) { chooser->reject(); });
    // 0 is itself a colour value, so a cancel needs a result of its own to differ from a choice.
    EXPECT_EQ(ShowColourChooser(nullptr, 0), std::nullopt);
    EXPECT_EQ(QColorDialog::customColor(0), QColor(1, 2, 3)) << "kept for the run";

    // Qt's own store (custom colours, the file dialog's state) writes and reads nothing: what
    // is set is gone for the next reader, and the store's file does not exist.
    {
        QSettings qtStore(QSettings::UserScope, QStringLiteral("QtProject"));
        qtStore.setValue(QStringLiteral("Qt/customColors/0"), 42);
        // sync() asks for the write at once; otherwise the file could be missing below merely
        // because the write was still pending. The block then ends this writer before the next
        // reader is made.
        qtStore.sync();
    }
    {
        // The dialog is never shown: Qt saves a file dialog's state when it is destroyed, so
        // making one and letting it go is enough to try that path.
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    }
    EXPECT_FALSE(QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
                     .contains(QStringLiteral("Qt/customColors/0")));
    EXPECT_FALSE(std::filesystem::exists(
        QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName().toStdString()));
}

}  // namespace
}  // namespace utaba::qt::testing
