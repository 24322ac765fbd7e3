// The yardstick for Utaba's start-up that does the same work as Utaba's window: a Qt Widgets
// dialog with the same 26 controls as Utaba's main dialog (the kinds, texts and places of its
// template, res/templates.cpp), in the same Japanese font with the same stand-ins, with Qt's
// Japanese translations and the Japanese locale, run modally. Its first frame also shows what
// Utaba's must: the icon, as the window's icon (both renderings, 64 and 256 pixels, which the
// window system is given) and in the picture control at 32 pixels, from the pixels Utaba's build
// decodes, handed to Qt in a plain QIcon: the least a program can do to show them. It holds
// none of Utaba's own work (its settings, word list, colour swatches, accessible names, menu
// entries, drop target, style), and draws group frames as plain lines, so Utaba can be no
// faster than it: what Utaba takes beyond it is Utaba's own.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTranslator>

#include "platform/qt/app_icon.h"
#include "res/templates.h"

namespace {

using utaba::res::ControlKind;

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Group frames drawn as plain lines: the style's own frame (flat or not) is a picture whose
// reader loads every image format plugin at the first paint, which Utaba's style does not draw
// either; Utaba draws rounded lines, more work than these.
class LineFrameStyle : public QProxyStyle {
  public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_FrameGroupBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        painter->setPen(option->palette.mid().color());
        painter->drawRect(option->rect.adjusted(0, option->fontMetrics.height(), -1, -1));
    }
};

QPixmap FromPixels(const utaba::qt::IconPixels& picture) {
    return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(picture.pixels), picture.width,
                                     picture.height, QImage::Format_ARGB32_Premultiplied));
}

QWidget* MakeControl(const utaba::res::ControlTemplate& c, const QIcon& icon, QWidget* parent) {
    switch (c.kind) {
        case ControlKind::DefaultPushButton:
        case ControlKind::PushButton: {
            auto* button = new QPushButton(Text(c.text), parent);
            button->setDefault(c.kind == ControlKind::DefaultPushButton);
            return button;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(Text(c.text), parent);
        case ControlKind::Label:
            return new QLabel(Text(c.text), parent);
        case ControlKind::Icon: {
            auto* picture = new QLabel(parent);
            picture->setPixmap(icon.pixmap(QSize(32, 32)));
            return picture;
        }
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
    QApplication::setStyle(new LineFrameStyle);
    QIcon icon;
    icon.addPixmap(FromPixels(utaba::qt::kAppIconSmall));
    icon.addPixmap(FromPixels(utaba::qt::kAppIconLarge));

    const utaba::res::DialogTemplate& t = utaba::res::FindTemplate(utaba::res::kMainDialog);
    QFont font(Text(t.fontName));
    font.setPixelSize(t.pointSize * 96 / 72);
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    QDialog dialog;
    dialog.setFont(font);
    dialog.setWindowTitle(Text(t.caption));
    dialog.setWindowIcon(icon);
    // Dialog units from the font's average width and height, as a dialog template measures.
    const QFontMetrics metrics(font);
    const int unitX = (metrics.horizontalAdvance(
                           QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                           26 +
                       1) /
                      2;
    const int unitY = metrics.height();
    for (const utaba::res::ControlTemplate& c : t.controls) {
        QWidget* control = MakeControl(c, icon, &dialog);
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
