/*
 * Turns a template built into the program into a desktop entry for one executable and writes it,
 * with three icon files, below the user's data folder. The command line option leads to the
 * installer, which finds that folder, fills in the escaped path, then writes the icons and last
 * the entry. Each step that can fail stops the run and hands its reason back through the error
 * string, which the option prints.
 */
#include "platform/qt/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <cstring>

#include "toolkit/app_paths.h"

namespace utaba::qt {
namespace {

QString DataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/.local/share");
}

bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot create the folder of ") + path;
        return false;
    }
    QSaveFile file(path);  // a new file renamed over the old one: never half written
    // The tests stop at the first failure, so a short write never reaches commit(), and a
    // QSaveFile destroyed without a commit leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

QByteArray Resource(const char* name) {
    QFile file(QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QString UserApplicationsFolder() {
    const QString data = DataHome();
    return data.isEmpty() ? QString() : data + QStringLiteral("/applications");
}

// The result can go straight after "Exec=". A path /opt/a $b/Utaba holds a space, so it is quoted
// as "/opt/a \$b/Utaba", and the last step makes that "/opt/a \\$b/Utaba". A plain path such as
// /opt/Utaba comes back unchanged.
QString DesktopExecArgument(const QString& path) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (QChar c : path)
        quote = quote || reserved.contains(c);
    QString argument;
    if (quote) {
        argument += u'"';
        for (QChar c : path) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                argument += u'\\';
            argument += c;
        }
        argument += u'"';
    } else {
        argument = path;
    }
    argument.replace(u'%', QStringLiteral("%%"));
    // This has to follow the quoting, as it must also double the backslashes added there: one
    // backslash in the path ends up as four.
    argument.replace(u'\\', QStringLiteral("\\\\"));  // the value's own escape
    return argument;
}

// `error` must not be null; it is written only on failure.
std::optional<QString> InstallDesktopEntry(const QString& executable, QString* error) {
    const QString data = DataHome();
    if (data.isEmpty()) {
        *error = QStringLiteral("neither XDG_DATA_HOME nor HOME is set");
        return std::nullopt;
    }
    // An entry holds one key on each line, so a line break would cut the Exec value short.
    if (executable.contains(u'\n') || executable.contains(u'\r')) {
        *error = QStringLiteral("the program's path holds a line break");
        return std::nullopt;
    }
    QString entry = QString::fromUtf8(Resource(":/utaba/utaba.desktop.in"));
    // Resource() gives an empty array when it cannot open its file, so this test covers that case
    // too.
    if (entry.isEmpty()) {
        *error = QStringLiteral("the desktop entry's template is missing");
        return std::nullopt;
    }
    entry.replace(QStringLiteral("@UTABA_EXEC@"), DesktopExecArgument(executable));
    entry.replace(QStringLiteral("@UTABA_ICON@"), QStringLiteral("utaba"));

    const QString icons = data + QStringLiteral("/icons/hicolor");
    const QString path = UserApplicationsFolder() + QStringLiteral("/utaba.desktop");
    // The entry goes last: if an icon fails, an earlier entry stays untouched, though icons
    // already written remain.
    if (!WriteWhole(icons + QStringLiteral("/64x64/apps/utaba.png"),
                    Resource(":/utaba/app_icon.png"), error) ||
        !WriteWhole(icons + QStringLiteral("/256x256/apps/utaba.png"),
                    Resource(":/utaba/app_icon-256.png"), error) ||
        !WriteWhole(icons + QStringLiteral("/scalable/apps/utaba.svg"),
                    Resource(":/utaba/app_icon.svg"), error) ||
        !WriteWhole(path, entry.toUtf8(), error))
        return std::nullopt;
    return path;
}

// Callers test whether a value is there, not what it is: a successful 0 also ends the program.
std::optional<int> RunDesktopEntryOption(int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        asked = asked || std::strcmp(argv[i], "--install-desktop-entry") == 0;
    if (!asked)
        return std::nullopt;
    QString error;
    const auto path = InstallDesktopEntry(QString::fromStdString(ExecutablePath()), &error);
    if (!path) {
        std::fprintf(stderr, "Utaba: no desktop entry written: %s\n", error.toLocal8Bit().data());
        return 1;
    }
    std::printf("Utaba: desktop entry %s starts %s\n", path->toLocal8Bit().data(),
                ExecutablePath().c_str());
    return 0;
}

}  // namespace utaba::qt
