// The yardstick for Utaba's start-up that does the same work as Utaba's window: a Qt Widgets
// dialog with the same 26 controls as Utaba's main dialog (the kinds, texts and places of its
// template, res/templates.cpp), in the same Japanese font with the same stand-ins, with Qt's
// Japanese translations and the Japanese locale, run modally. It holds none of Utaba's own work
// (its settings, word list, colour swatches, icon, accessible names, style), so Utaba can be no
// faster than it: what Utaba takes beyond it is Utaba's own.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTranslator>

#include "res/templates.h"

namespace {

using utaba::res::ControlKind;

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A group frame drawn as a line: the style's own frame is a picture whose reader loads every
// image format plugin, which Utaba's style does not draw either.
QGroupBox* Flat(QGroupBox* box) {
    box->setFlat(true);
    return box;
}

QWidget* MakeControl(const utaba::res::ControlTemplate& c, QWidget* parent) {
    switch (c.kind) {
        case ControlKind::DefaultPushButton:
        case ControlKind::PushButton: {
            auto* button = new QPushButton(Text(c.text), parent);
            button->setDefault(c.kind == ControlKind::DefaultPushButton);
            return button;
        }
        case ControlKind::GroupBox:
            return Flat(new QGroupBox(Text(c.text), parent));
        case ControlKind::Label:
        case ControlKind::Icon:
            return new QLabel(Text(c.text), parent);
        case ControlKind::Edit:
            return new QLineEdit(parent);
        case ControlKind::DropDownList: {
            auto* list = new QComboBox(parent);
            for (const char* item : {"黒", "青", "赤", "紫", "緑", "水色", "黄", "白"})
                list->addItem(QString::fromUtf8(item));
            return list;
        }
        case ControlKind::RadioButton:
            return new QRadioButton(Text(c.text), parent);
        case ControlKind::CheckBox:
            return new QCheckBox(Text(c.text), parent);
        case ControlKind::ListBox:
            return new QListWidget(parent);
    }
    return new QWidget(parent);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    const QStringList japanese{QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                               QStringLiteral("IPAGothic")};
    QFont::insertSubstitutions(QStringLiteral("MS UI Gothic"), japanese);

    const utaba::res::DialogTemplate& t = utaba::res::FindTemplate(utaba::res::kMainDialog);
    QFont font(Text(t.fontName));
    font.setPixelSize(t.pointSize * 96 / 72);
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    QDialog dialog;
    dialog.setFont(font);
    dialog.setWindowTitle(Text(t.caption));
    // Dialog units from the font's average width and height, as a dialog template measures.
    const QFontMetrics metrics(font);
    const int unitX = (metrics.horizontalAdvance(
                           QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                           26 +
                       1) /
                      2;
    const int unitY = metrics.height();
    for (const utaba::res::ControlTemplate& c : t.controls) {
        QWidget* control = MakeControl(c, &dialog);
        const int height = c.kind == ControlKind::DropDownList ? 14 : c.height;
        control->setGeometry(c.x * unitX / 4, c.y * unitY / 8, c.width * unitX / 4,
                             height * unitY / 8);
        if (c.style & utaba::res::kHidden)
            control->hide();
        if (c.style & utaba::res::kDisabled)
            control->setEnabled(false);
    }
    dialog.setFixedSize(t.width * unitX / 4, t.height * unitY / 8);
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
