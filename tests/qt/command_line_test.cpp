// The window program's command line: the real Utaba started as a child process. An option ends it
// before Qt starts, so it needs no display and opens no window; without a display it says so.
#include <gtest/gtest.h>

#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/qt/qt_app.h"
#include "support/temp_dir.h"

namespace utaba::qt::testing {
namespace {

struct Outcome {
    bool ended = false;  // within the time given; a window keeps the program waiting
    // Stays -1 when the child crashed or had to be killed, so it matches none of the exit codes
    // the tests expect (0, 1 and 2).
    int exit = -1;
    std::string out;
    std::string err;
};

// Where the child runs: with no display at all, or on the offscreen platform, where a window
// would open and wait for the user.
enum class Screen { None, Offscreen };

// Each test gets its own copy of the program in a temporary folder, so a file the program leaves
// beside itself, such as Utaba.ini, can be looked for there and cannot come from an earlier run.
class CommandLine : public ::testing::Test {
  protected:
    CommandLine() {
        // copy_file creates no folders, so app must exist first. dir_ is ready here although it is
        // declared last, because members are built before the constructor's body runs.
        std::filesystem::create_directories(dir_.File("app"));
        std::filesystem::copy_file(UTABA_QT_EXECUTABLE, Exe());
    }

    std::string Exe() const { return dir_.File("app/Utaba"); }

    // Runs the copy to its end, or kills it after five seconds, and collects its output. A program
    // that could not be started also gives ended == false, so callers check ended before the other
    // fields.
    Outcome Start(const QStringList& args, Screen screen) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All three go first, so that the desktop session running the tests does not leak into the
        // child. What remains is the state for Screen::None.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (screen == Screen::Offscreen)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), QString::fromStdString(dir_.File("home")));
        QProcess utaba;
        utaba.setProcessEnvironment(env);
        utaba.setWorkingDirectory(QString::fromStdString(dir_.File("app")));
        utaba.start(QString::fromStdString(Exe()), args);
        Outcome run;
        run.ended = utaba.waitForFinished(5000);
        if (!run.ended) {
            // The second wait lets the kill take effect before the output is read and the QProcess
            // is destroyed. A killed child reports CrashExit, which keeps exit at -1.
            utaba.kill();
            utaba.waitForFinished();
        }
        if (utaba.exitStatus() == QProcess::NormalExit)
            run.exit = utaba.exitCode();
        run.out = utaba.readAllStandardOutput().toStdString();
        run.err = utaba.readAllStandardError().toStdString();
        return run;
    }

    utaba::testing::TempDir dir_;
};

TEST_F(CommandLine, HelpVersionAndAWrongOptionEndWithoutAWindow) {
    struct Case {
        QStringList args;
        int exit;
        std::vector<std::string> out;  // each is in standard output
        std::string err;               // standard error as a whole
    };
    // The pair "--help", "--bogus" shows that a wrong option wins over a valid one before it: exit
    // code 2 and no help text. In the last case the line break inside the option is printed as
    // '?', so the message stays on one line.
    const std::vector<Case> cases = {
        {{"--help"},
         0,
         {"Usage: Utaba", "--help", "--version", "--install-desktop-entry", "utaba-card"},
         ""},
        {{"-h"}, 0, {"Usage: Utaba"}, ""},
        {{"--version"}, 0, {"Utaba " UTABA_VERSION "\n"}, ""},
        {{"--bogus"}, 2, {}, "Utaba: unknown option '--bogus'; 'Utaba --help' lists the options\n"},
        {{"--help", "--bogus"},
         2,
         {},
         "Utaba: unknown option '--bogus'; 'Utaba --help' lists "
         "the options\n"},
        {{"song.wav"},
         2,
         {},
         "Utaba: unknown argument 'song.wav'; 'Utaba --help' lists the "
         "options\n"},
        {{"--a\nb"}, 2, {}, "Utaba: unknown option '--a?b'; 'Utaba --help' lists the options\n"},
    };
    // With no display, a case passes only if the option is handled before one is needed.
    // Offscreen, a window could open, and the child would then wait until the time limit.
    for (Screen screen : {Screen::None, Screen::Offscreen}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args.join(' ').toStdString() +
                         (screen == Screen::None ? ", no display" : ", offscreen"));
            const Outcome run = Start(c.args, screen);
            ASSERT_TRUE(run.ended) << "a window opened";
            EXPECT_EQ(run.exit, c.exit) << run.err;
            EXPECT_EQ(run.err, c.err);
            // An empty list means that nothing may be printed. Without this check such a case
            // would pass with any output, since the loop below would have nothing to compare.
            if (c.out.empty()) {
                EXPECT_EQ(run.out, "");
            }
            for (const std::string& part : c.out)
                EXPECT_NE(run.out.find(part), std::string::npos) << part << " in:\n" << run.out;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.File("app/Utaba.ini"))) << "the window never ran";
}

TEST_F(CommandLine, WithoutADisplayOneLineSaysSo) {
    const Outcome run = Start({}, Screen::None);
    ASSERT_TRUE(run.ended);
    // An abort is a signal, not a normal exit, so it would leave -1 here.
    EXPECT_EQ(run.exit, 1) << "not Qt's abort";
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Utaba: no display for the window: DISPLAY (or WAYLAND_DISPLAY) is not set; run "
              "Utaba (or make demo) in a desktop session, or use utaba-card\n");
}

// The platform Qt would take against the display variables; each case sets all three.
TEST(HasDisplay, NeedsTheDisplayOfThePlatformQtWillTake) {
    struct Case {
        const char* platform;  // QT_QPA_PLATFORM, nullptr unset
        const char* display;
        const char* wayland;
        bool has;
    };
    // An empty variable counts as unset. With no platform named, either display will do; a named
    // one needs its own, so "xcb" with only WAYLAND_DISPLAY fails. What follows the name, as in
    // "xcb:nograb" or "wayland-egl", changes nothing. In a list one usable entry is enough:
    // "wayland;xcb" passes with DISPLAY alone. "offscreen" and "minimal" need no display.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, "", "", false},
        {nullptr, ":0", nullptr, true},
        {nullptr, nullptr, "wayland-0", true},
        {"", ":0", nullptr, true},
        {"xcb", nullptr, nullptr, false},
        {"xcb", nullptr, "wayland-0", false},
        {"xcb:nograb", ":0", nullptr, true},
        {"wayland", ":0", nullptr, false},
        {"wayland-egl", nullptr, "wayland-0", true},
        {"wayland;xcb", ":0", nullptr, true},
        {"wayland;xcb", nullptr, nullptr, false},
        {"offscreen", nullptr, nullptr, true},
        {"minimal", nullptr, nullptr, true},
        {"xcb;offscreen", nullptr, nullptr, true},
    };
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    // HasDisplay runs in this process, so the cases change the test program's own environment. The
    // old values are kept as copies because a pointer from getenv may not survive a later setenv.
    std::vector<Saved> saved;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    // Null removes the variable, while "" sets it to an empty value; the table has cases for both.
    auto put = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    for (const Case& c : cases) {
        put("QT_QPA_PLATFORM", c.platform);
        put("DISPLAY", c.display);
        put("WAYLAND_DISPLAY", c.wayland);
        // EXPECT rather than ASSERT: a failing case must not leave the test before the variables
        // are restored below.
        EXPECT_EQ(HasDisplay(), c.has) << (c.platform ? c.platform : "(unset)") << ", DISPLAY "
                                       << (c.display ? c.display : "-") << ", WAYLAND_DISPLAY "
                                       << (c.wayland ? c.wayland : "-");
    }
    for (const Saved& s : saved)
        put(s.name, s.value ? s.value->c_str() : nullptr);
}

}  // namespace
}  // namespace utaba::qt::testing
