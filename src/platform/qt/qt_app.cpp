#include "platform/qt/qt_app.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QSettings>
#include <QStyleOption>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dialogs/utaba_dlg.h"
#include "platform/qt/app_icon.h"
#include "platform/qt/desktop_entry.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_dialog_host.h"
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
        // Without a group box to ask, the frame leaves room for a title.
        const bool titled = !box || box->isCheckable() || !box->title().isEmpty();
        constexpr int kTopMargin = 3;
        // The larger of check mark and text height decides: with 13 and 12 pixels, top is 3 + 13 =
        // 16.
        const int top = kTopMargin +
                        (titled ? std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                           option->fontMetrics.height())
                                : 0);
        // The half pixel puts a line one pixel wide onto whole pixels, so that antialiasing does
        // not smear the straight sides. A 100 x 50 box at the origin with top 16 gives a frame at
        // (1.5, 17.5), 98 wide and 32 high, which stays inside the box.
        const QRectF frame = QRectF(option->rect.adjusted(1, top + 1, -1, -1)).translated(0.5, 0.5);
        const QColor window = option->palette.window().color();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(window.darker(103));
        painter->setBrush(window.darker(101));
        painter->drawRoundedRect(frame.adjusted(1, 1, -1, -1), 1.5, 1.5);
        // The outer line comes after the shaded inside and without a brush, so it does not paint
        // over the shading.
        painter->setPen(window.darker(111));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(frame, 2, 2);
        painter->restore();
    }
};

constexpr char kUsage[] =
    "Usage: Utaba [--help | --version | --install-desktop-entry]\n"
    "\n"
    "Utaba prepares song data for a small humanoid robot's memory card: the song settings\n"
    "record with its sound file, jukebox records with their count, and a song program spliced\n"
    "into the robot's main program behind a recognition word. Without an option it opens its\n"
    "window, which needs a display.\n"
    "\n"
    "Options:\n"
    "  -h, --help               show this help and end\n"
    "  --version                show the name and version and end\n"
    "  --install-desktop-entry  add this copy of Utaba, where it is now, to the desktop's\n"
    "                           application menu, then end without opening a window\n"
    "\n"
    "The same work from the command line or a script, without a window: utaba-card\n"
    "(utaba-card --help, man utaba-card).\n";

// An argument as one printable line: control bytes (a line break, an escape) become '?'.
std::string Printable(const char* arg) {
    std::string out(arg);
    for (char& c : out) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes;
        // the cast keeps UTF-8 text whole.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return out;
}

// A variable that is set but empty counts as not set.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Gives the application its icon (the one of every window that sets none: message boxes, Qt's
// own dialogs) as the first window shows, before the window system maps it. A window made while
// the application has an icon hands that icon to the window system as it is made and again as
// its own; the main window is made before it sets its own icon (to be centred with its frame),
// so with the application's icon set at start it handed the icon over three times (on X11
// 278 KB each) before its first frame, now once.
class AppIconAtFirstShow : public QObject {
  public:
    using QObject::QObject;  // owned by the application, in case no window ever shows

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->isWidgetType() &&
            static_cast<QWidget*>(object)->isWindow()) {
            QApplication::setWindowIcon(AppIcon());
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

// Success with the map left empty: settings open as if nothing had ever been stored.
bool ReadNothing(QIODevice&, QSettings::SettingsMap&) {
    return true;
}

// Reporting failure tells QSettings that nothing was stored.
bool WriteNothing(QIODevice&, const QSettings::SettingsMap&) {
    return false;
}

}  // namespace

bool LoadJapaneseTranslations(QApplication& app) {
    // The translator must outlive this call, as installing it does not hand over ownership; `app`
    // is its parent and deletes it at the end.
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

void LoadBundledFonts() {
    const QDir fonts(QApplication::applicationDirPath() + QStringLiteral("/fonts"));
    const QStringList files =
        fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
    for (const QString& file : files)
        QFontDatabase::addApplicationFont(fonts.filePath(file));
}

void KeepQtSettingsOffDisk() {
    // Static, so that a repeated call does not register the format again.
    static const QSettings::Format none =
        QSettings::registerFormat(QStringLiteral("none"), ReadNothing, WriteNothing);
    const QString nowhere = QApplication::applicationFilePath() + QStringLiteral("/no-settings");
    // The default format alone would not reach a QSettings that asks for the native or INI format
    // by name, so those paths are moved too.
    for (QSettings::Format format : {none, QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
        QSettings::setPath(format, QSettings::SystemScope, nowhere);
    }
    QSettings::setDefaultFormat(none);
}

bool HasDisplay() {
#ifdef __linux__
    const bool x = IsSet("DISPLAY");
    const bool wayland = IsSet("WAYLAND_DISPLAY");
    const char* platforms = std::getenv("QT_QPA_PLATFORM");
    if (!platforms || !*platforms)
        return x || wayland;
    // Qt tries a list "a;b" in turn; an entry may carry arguments after ':'.
    std::string_view rest(platforms);
    // With "wayland;xcb" and only DISPLAY set, the first entry fails and the second succeeds, so
    // the answer is true. Empty entries are skipped.
    while (!rest.empty()) {
        const std::string_view entry = rest.substr(0, rest.find(';'));
        // The last entry has no ';' after it, so the cut is limited to what is left.
        rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name.empty())
            continue;
        if (name == "xcb" ? x : name.starts_with("wayland") ? wayland : true)
            return true;
    }
    // Reached when each named platform lacks its display, or when the list holds only separators.
    return false;
#else
    return true;
#endif
}

// All arguments are checked before one is acted on, so "--help --bogus" prints no help and gives
// 2. After that help goes before version, and both before installing the entry.
std::optional<int> RunCommandLine(int argc, char** argv) {
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg != "--install-desktop-entry") {
            std::fprintf(stderr, "Utaba: unknown %s '%s'; 'Utaba --help' lists the options\n",
                         arg.starts_with('-') ? "option" : "argument", Printable(argv[i]).c_str());
            return 2;
        }
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (version) {
        std::fputs("Utaba " UTABA_VERSION "\n", stdout);
        return 0;
    }
    // Asked before the display test, so that the entry can be installed from a session without
    // one.
    if (auto status = RunDesktopEntryOption(argc, argv))
        return status;
    if (!HasDisplay()) {
        std::fputs(
            "Utaba: no display for the window: DISPLAY (or WAYLAND_DISPLAY) is not set; run "
            "Utaba (or make demo) in a desktop session, or use utaba-card\n",
            stderr);
        return 1;
    }
    return std::nullopt;
}

void PrepareApplication(QApplication& app) {
    QApplication::setApplicationName(QString::fromStdString(ApplicationName()));
    QGuiApplication::setDesktopFileName(QStringLiteral("utaba"));
    KeepQtSettingsOffDisk();
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    LoadJapaneseTranslations(app);
    LoadBundledFonts();
    InstallFontSubstitutions();
    QApplication::setStyle(new DialogStyle);
    app.installEventFilter(new AppIconAtFirstShow(&app));
}

bool CUtabaApp::InitInstance() {
    CUtabaDlg dialog;
    {
        // The host works on `dialog`, so it is declared after it and is gone before it.
        QtDialogHost host(dialog, nullptr);
        mainResult_ = host.Exec();
    }
    return false;
}

}  // namespace utaba::qt
