// `Utaba --install-desktop-entry`: the entry names the program where it is now.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>

#include "platform/qt/desktop_entry.h"
#include "support/temp_dir.h"

namespace utaba::qt::testing {
namespace {

// Sets an environment variable for one test and gives the old value back afterwards.
class ScopedEnv {
  public:
    // A null value unsets the variable for the lifetime of the object. The old value is copied
    // before the change, since the pointer from getenv may not survive it.
    ScopedEnv(const char* name, const std::string* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept and the destructor uses it again, so the name must outlive the
    // object; the tests pass string literals.
    const char* name_;
    // Empty when the variable was unset, which the destructor restores as unset and not as an
    // empty value.
    std::optional<std::string> old_;
};

// A file that is missing or cannot be opened reads as an empty string, so the isEmpty checks on
// the icons also prove that they exist. The text decoded from a PNG is meaningless; only its being
// non-empty counts.
QString Read(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The Exec line of a desktop entry.
QString ExecOf(const QString& entry) {
    for (const QString& line : entry.split(u'\n')) {
        // Matching at the start of the line keeps a key such as TryExec from being taken. The 5
        // skips "Exec=".
        if (line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    }
    return {};
}

TEST(DesktopEntry, ThePathIsQuotedAndEscapedAsTheExecKeyWants) {
    // Two layers of escaping add up. Inside quotes, a double quote, '$', '`' or backslash gets a
    // backslash, and then each backslash is doubled for the entry's string value. So '$' becomes
    // two backslashes and '$', and one backslash becomes four. A percent sign is doubled but needs
    // no quotes by itself, while a space, an apostrophe, ';' or parentheses only bring the quotes.
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/Utaba/Utaba", "/opt/Utaba/Utaba"},
        {"/home/u/歌/Utaba", "/home/u/歌/Utaba"},
        {"/home/u/my songs/Utaba", "\"/home/u/my songs/Utaba\""},
        {"/home/u/100%/Utaba", "/home/u/100%%/Utaba"},
        {"/a\"b/$x/`y`/Utaba", "\"/a\\\\\"b/\\\\$x/\\\\`y\\\\`/Utaba\""},
        {"/a\\b/Utaba", "\"/a\\\\\\\\b/Utaba\""},
        {"/a'b;(c)/Utaba", "\"/a'b;(c)/Utaba\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecArgument(QString::fromUtf8(c.path)).toStdString(), c.exec) << c.path;
}

TEST(DesktopEntry, IsWrittenIntoTheUsersApplicationsFolder) {
    utaba::testing::TempDir dir;
    const std::string home = dir.File("home");
    const std::string data = dir.File("data");
    const std::string relative = "relative/data";
    const struct {
        const std::string* xdgDataHome;
        std::string folder;  // where the entry and the icons go
    } cases[] = {
        {&data, data},
        {nullptr, home + "/.local/share"},
        {&relative, home + "/.local/share"},  // a relative XDG_DATA_HOME is ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // The second and third cases write to the same folder, so without this an entry left by
        // the second could make the third pass.
        std::filesystem::remove_all(dir.File("home"));
        std::filesystem::remove_all(dir.File("data"));
        // Both variables are restored at the end of each pass, also when the ASSERT below leaves
        // the test early.
        ScopedEnv homeEnv("HOME", &home);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
        QString error;
        const auto path = InstallDesktopEntry(QStringLiteral("/media/usb/Utaba 2/Utaba"), &error);
        ASSERT_TRUE(path) << error.toStdString();
        EXPECT_EQ(path->toStdString(), c.folder + "/applications/utaba.desktop");
        const QString entry = Read(c.folder + "/applications/utaba.desktop");
        EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
        EXPECT_EQ(ExecOf(entry), QStringLiteral("\"/media/usb/Utaba 2/Utaba\""));
        // The line breaks on both sides demand the whole line, so "Icon=utaba.png" would not
        // match.
        EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=utaba\n")));
        EXPECT_TRUE(entry.contains(QString::fromUtf8("Name[ja]=ベルム歌唱データ作成プログラム")));
        EXPECT_FALSE(entry.contains(u'@')) << "every placeholder is filled in";
        EXPECT_FALSE(Read(c.folder + "/icons/hicolor/64x64/apps/utaba.png").isEmpty());
        EXPECT_FALSE(Read(c.folder + "/icons/hicolor/256x256/apps/utaba.png").isEmpty());
        EXPECT_TRUE(Read(c.folder + "/icons/hicolor/scalable/apps/utaba.svg").contains("<svg"));
    }
}

// The real program, moved to a new folder, registers itself there and opens no window.
TEST(DesktopEntry, TheProgramRegistersItselfWhereItIs) {
    utaba::testing::TempDir dir;
    // The space in the folder's name makes the program quote its own path, which the Exec check
    // below expects.
    const std::string folder = dir.File("moved here/Utaba");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(UTABA_QT_EXECUTABLE, folder + "/Utaba");
    QProcess utaba;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These changes reach the child only, so nothing has to be restored afterwards.
    env.insert(QStringLiteral("HOME"), QString::fromStdString(dir.File("home")));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("DISPLAY"));
    // Qt has no platform of this name and could not start a window program with it, so exit code 0
    // shows that the option was handled before that.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-at-all"));
    utaba.setProcessEnvironment(env);
    utaba.start(QString::fromStdString(folder + "/Utaba"), {"--install-desktop-entry"});
    ASSERT_TRUE(utaba.waitForFinished(20000));
    EXPECT_EQ(utaba.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(utaba.exitCode(), 0) << utaba.readAllStandardError().toStdString();
    const QString entry = Read(dir.File("home") + "/.local/share/applications/utaba.desktop");
    // The expected text is the raw path in quotes. This holds as long as the temporary folder's
    // own path has no character that needs escaping, such as '%' or '$'.
    EXPECT_EQ(ExecOf(entry), "\"" + QString::fromStdString(folder) + "/Utaba\"");
    EXPECT_TRUE(QString::fromUtf8(utaba.readAllStandardOutput()).contains("utaba.desktop"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Utaba.ini")) << "the program did not run";
}

// The entry that the real program writes passes desktop-file-utils' check, in folders whose names
// need quoting and escaping in the Exec key. Skipped where the check is not installed
// (scripts/install-deps installs it).
TEST(DesktopEntry, TheWrittenEntryPassesDesktopFileValidate) {
    const QString validate =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validate.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian: desktop-file-utils)";
    // Between them the names cover a plain path, a space, non-ASCII text with '%', the characters
    // escaped inside quotes, a backslash, and characters that only need quoting.
    for (const char* name :
         {"plain", "moved here", "歌 100%", "a\"b$c`d", "back\\slash", "it's;(x)"}) {
        SCOPED_TRACE(name);
        // A new folder for each name, so the entry checked below can only come from this pass.
        utaba::testing::TempDir dir;
        const std::string folder = dir.File(name);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(UTABA_QT_EXECUTABLE, folder + "/Utaba");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(dir.File("home")));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-at-all"));
        QProcess utaba;
        utaba.setProcessEnvironment(env);
        utaba.start(QString::fromStdString(folder + "/Utaba"), {"--install-desktop-entry"});
        ASSERT_TRUE(utaba.waitForFinished(20000));
        // Stops here on failure, because there might be no entry for the validator to read.
        ASSERT_EQ(utaba.exitCode(), 0) << utaba.readAllStandardError().toStdString();

        QProcess check;
        // One read then returns both output channels, so the check for silence below misses
        // neither.
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(validate, {QString::fromStdString(dir.File("home") +
                                                      "/.local/share/applications/utaba.desktop")});
        ASSERT_TRUE(check.waitForFinished(20000));
        const std::string said = check.readAll().toStdString();
        EXPECT_EQ(check.exitCode(), 0) << said;
        // Checked apart from the exit code, since a warning or hint need not make the validator
        // fail.
        EXPECT_EQ(said, "") << "no error, warning or hint";
    }
}

}  // namespace
}  // namespace utaba::qt::testing
