// The Qt side of the modal services: message boxes, file dialogs, the colour chooser, and what
// Qt itself would otherwise keep on disk.
#include <QColorDialog>
#include <QFileDialog>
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
    EXPECT_EQ(texts.filter(QString::fromUtf8("はい")).size(), 1) << texts.join(u' ').toStdString();
    EXPECT_EQ(texts.filter(QString::fromUtf8("いいえ")).size(), 1);
    EXPECT_EQ(texts.filter(QString::fromUtf8("キャンセル")).size(), 1);
}

TEST_F(ServicesTest, FilterTextBecomesCaseInsensitiveNameFilters) {
    struct Case {
        std::string text;
        QStringList filters;
    };
    const Case cases[] = {
        {"音声ファイル(.wav)|*.WAV|歌唱データファイル|SONG_DATA.BIN|",
         {QString::fromUtf8("音声ファイル(.wav) (*.[wW][aA][vV])"),
          QString::fromUtf8(
              "歌唱データファイル ([sS][oO][nN][gG]_[dD][aA][tT][aA].[bB][iI][nN])")}},
        {"two|*.A;*.B|", {"two (*.[aA] *.[bB])"}},
        {"", {}},
        {"unpaired|", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameFiltersFromText(c.text), c.filters) << c.text;

    const auto matches = [](const char* pattern, const char* name) {
        return QRegularExpression::fromWildcard(CaseInsensitivePattern(pattern), Qt::CaseSensitive)
            .match(name)
            .hasMatch();
    };
    EXPECT_TRUE(matches("*.WAV", "song.wav"));
    EXPECT_TRUE(matches("*.WAV", "Song.WaV"));
    EXPECT_FALSE(matches("*.WAV", "song.bin"));
    EXPECT_TRUE(matches("SONG_DATA.BIN", "song_data.bin"));
}

class FileDialogTest : public QtTest {
  protected:
    // Answers the next file dialog by typing `name` (nothing: cancel), after recording where
    // it opened.
    void Answer(const QString& name) {
        WhenModal<QFileDialog>([this, name](QFileDialog* dialog) {
            folder_ = dialog->directory().absolutePath();
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(edit);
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

    QString folder_, shownName_;
    QStringList filters_;
};

TEST_F(FileDialogTest, OpensAtTheInitialFileAndAddsTheDefaultExtension) {
    utaba::testing::WriteText(Card("SONG_DATA.BIN"), "x");
    const FileDialogRequest save{true, "BIN", Card("SONG_DATA.BIN"),
                                 "ベルム歌唱データ|SONG_DATA.BIN|ベルムプログラム|STARTUP.BIN|"};
    Answer("mysong");
    EXPECT_EQ(ShowFileDialog(nullptr, save), Card("mysong.BIN"));
    EXPECT_EQ(folder_.toStdString(), std::filesystem::path(Card("")).parent_path().string());
    EXPECT_EQ(shownName_, "SONG_DATA.BIN");
    EXPECT_EQ(filters_.size(), 2);

    Answer("");
    EXPECT_EQ(ShowFileDialog(nullptr, save), std::nullopt);
}

TEST_F(FileDialogTest, NeverAsksBeforeOverwritingNorChecksThatTheFileExists) {
    utaba::testing::WriteText(Card("SONG_DATA.BIN"), "x");
    // An overwrite question would keep the dialog open and this step would time out.
    Answer("SONG_DATA.BIN");
    EXPECT_EQ(ShowFileDialog(nullptr, {true, "BIN", Card("SONG_DATA.BIN"), "d|*.BIN|"}),
              Card("SONG_DATA.BIN"));
    Answer("missing");
    EXPECT_EQ(ShowFileDialog(nullptr, {false, "wav", Card("SONG_DATA.BIN"), "d|*.WAV|"}),
              Card("missing.wav"));
}

TEST_F(ServicesTest, ColourChooserStartsAtTheColourAndKeepsNothingOnDisk) {
    QColorDialog::setCustomColor(0, QColor(1, 2, 3));
    QColor offered;
    WhenModal<QColorDialog>([&](QColorDialog* chooser) {
        offered = chooser->currentColor();
        EXPECT_EQ(QColorDialog::customColor(0), QColor(1, 2, 3));
        chooser->setCurrentColor(QColor(9, 8, 7));
        chooser->accept();
    });
    EXPECT_EQ(ShowColourDialog(nullptr, MakeColour(175, 70, 0)), MakeColour(9, 8, 7));
    EXPECT_EQ(offered, QColor(175, 70, 0));
    WhenModal<QColorDialog>([](QColorDialog* chooser) { chooser->reject(); });
    EXPECT_EQ(ShowColourDialog(nullptr, 0), std::nullopt);
    EXPECT_EQ(QColorDialog::customColor(0), QColor(1, 2, 3)) << "kept for the run";

    // Qt's own store (custom colours, the file dialog's state) writes and reads nothing: what
    // is set is gone for the next reader, and the store's file does not exist.
    {
        QSettings qtStore(QSettings::UserScope, QStringLiteral("QtProject"));
        qtStore.setValue(QStringLiteral("Qt/customColors/0"), 42);
        qtStore.sync();
    }
    {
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
