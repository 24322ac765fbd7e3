#include "platform/qt/qt_app.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QSettings>
#include <QStyleOption>
#include <QTranslator>
#include <algorithm>

#include "app/utaba_dlg.h"
#include "platform/qt/app_icon.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_host.h"
#include "toolkit/app_paths.h"

namespace utaba::qt {
namespace {

// Drop-down lists open below their field with a scroll bar, as the dialog templates expect,
// not over it as some styles place them. Group frames are drawn as lines: the style's own frame
// is a picture read from a file, and its reader, left to detect the format, loads every image
// format plugin at the first paint.
class DialogStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_FrameGroupBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Below the title, where the style's frame begins: a rounded line around a shaded
        // inside, close to the style's own picture.
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        const bool titled = !box || box->isCheckable() || !box->title().isEmpty();
        constexpr int kTopMargin = 3;
        const int top = kTopMargin +
                        (titled ? std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                           option->fontMetrics.height())
                                : 0);
        const QRectF frame = QRectF(option->rect.adjusted(1, top + 1, -1, -1)).translated(0.5, 0.5);
        const QColor window = option->palette.window().color();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(window.darker(103));
        painter->setBrush(window.darker(101));
        painter->drawRoundedRect(frame.adjusted(1, 1, -1, -1), 1.5, 1.5);
        painter->setPen(window.darker(111));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(frame, 2, 2);
        painter->restore();
    }
};

bool ReadNothing(QIODevice&, QSettings::SettingsMap&) {
    return true;
}

bool WriteNothing(QIODevice&, const QSettings::SettingsMap&) {
    return false;
}

}  // namespace

bool LoadJapaneseTranslations(QApplication& app) {
    auto* translator = new QTranslator(&app);
    const QStringList folders{QApplication::applicationDirPath() + QStringLiteral("/translations"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qtbase_ja"), folder))
            return QApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

void KeepQtSettingsOffDisk() {
    static const QSettings::Format none =
        QSettings::registerFormat(QStringLiteral("none"), ReadNothing, WriteNothing);
    const QString nowhere = QApplication::applicationFilePath() + QStringLiteral("/no-settings");
    for (QSettings::Format format : {none, QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
        QSettings::setPath(format, QSettings::SystemScope, nowhere);
    }
    QSettings::setDefaultFormat(none);
}

void PrepareApplication(QApplication& app) {
    QApplication::setApplicationName(QString::fromStdString(ApplicationName()));
    QGuiApplication::setDesktopFileName(QStringLiteral("utaba"));
    KeepQtSettingsOffDisk();
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    LoadJapaneseTranslations(app);
    InstallFontSubstitutions();
    QApplication::setStyle(new DialogStyle);
    QApplication::setWindowIcon(AppIcon());
}

bool CUtabaApp::InitInstance() {
    CUtabaDlg dialog;
    {
        QtDialogHost host(dialog, nullptr);
        mainResult_ = host.Exec();
    }
    return false;
}

}  // namespace utaba::qt
