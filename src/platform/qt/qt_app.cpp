#include "platform/qt/qt_app.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QSettings>
#include <QTranslator>

#include "app/utaba_dlg.h"
#include "platform/qt/app_icon.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_host.h"
#include "toolkit/app_paths.h"

namespace utaba::qt {
namespace {

// Drop-down lists open below their field with a scroll bar, as the dialog templates expect,
// not over it as some styles place them.
class DialogStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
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
