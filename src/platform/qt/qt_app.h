// Start-up of the Qt front end: the application object and the preparation of Qt.
#pragma once

class QApplication;

namespace utaba::qt {

// Everything Qt needs before the first window: the application's name from the executable,
// Qt's own Japanese texts, the font stand-ins, the style, icon 128, and Qt's settings kept off
// the disk. Call once, right after the QApplication exists.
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
