// Start-up of the Qt front end: the application object and the preparation of Qt.
#pragma once

#include <optional>

class QApplication;

namespace utaba::qt {

// The window program's command line, read before Qt starts. --help (-h) and --version print to
// standard output and give 0; --install-desktop-entry registers this copy with the desktop and
// gives 0 or 1; any other argument is named on standard error and gives 2 (usage). Without a
// display for the window (see HasDisplay) one line on standard error says so and gives 1, where
// Qt would abort. Nothing when the window is to open.
std::optional<int> RunCommandLine(int argc, char** argv);

// Whether the platform that Qt will start on has what it needs to show a window: an X display
// (DISPLAY) for xcb, a Wayland display (WAYLAND_DISPLAY) for wayland; when QT_QPA_PLATFORM names
// no platform, either one. A platform that needs no display (offscreen, minimal, ...) has it.
bool HasDisplay();

// Everything Qt needs before the first window: the application's name from the executable,
// Qt's own Japanese texts, the font stand-ins, the style, icon 128 (given to the application as
// its first window shows), and Qt's settings kept off the disk. Call once, right after the
// QApplication exists.
void PrepareApplication(QApplication& app);

// Loads Qt's Japanese translations (qtbase_ja), from "translations" beside the executable or
// from Qt's own folder; false when neither has them (the interface then keeps Qt's English
// button texts).
bool LoadJapaneseTranslations(QApplication& app);

// Qt keeps a few things of its own through QSettings: the colour chooser's custom colours and
// the file dialog's last folder and view. This program stores nothing but Utaba.ini, so every
// QSettings of the process is pointed below the executable file itself, a folder that cannot be
// created, and reads nothing from anywhere. Custom colours then last for the run only.
void KeepQtSettingsOffDisk();

// Adds the fonts of the folder `fonts` beside the program (the portable folder carries its
// Japanese font there), so that the dialogs need no Japanese font from the system.
void LoadBundledFonts();

// The application object: its start-up runs the main dialog modally, then the program ends.
// There is no message loop outside the modal dialogs.
class CUtabaApp {
  public:
    // Runs CUtabaDlg modally. Returns false: the application ends when the dialog has ended.
    bool InitInstance();
    // How the main dialog ended (1 Enter, 2 close), once InitInstance has returned.
    int MainDialogResult() const { return mainResult_; }

  private:
    int mainResult_ = 0;
};

}  // namespace utaba::qt
