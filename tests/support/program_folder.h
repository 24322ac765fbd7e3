// The program in a folder of its own, as the dialog tests and the fault tests run it: the main
// dialog on the scripted host, with a pretend executable app/Utaba (or in another folder), so
// that the settings file, the word list, the song program images and the kept copies lie
// beside it in app/; the card is card/.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialogs/utaba_dlg.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace utaba::testing {

// The paths of a program folder `root`; a name is given with "/" and comes back as a path of
// the system.
struct Layout {
    std::string root;
    std::string exeFolder = "app";  // the executable's folder in `root`
    std::string App(const std::string& name) const { return In(exeFolder + "/" + name); }
    std::string Card(const std::string& name) const { return In("card/" + name); }
    std::string Exe() const { return App("Utaba"); }
    std::string Ini() const { return App("Utaba.ini"); }
    std::string Backups() const { return App("backups"); }
    std::string In(const std::string& relative) const;
};

class ProgramFolder {
  public:
    // In a temporary folder of its own, removed with it; the executable in `exeFolder` there.
    explicit ProgramFolder(const std::string& exeFolder = "app");
    // In the folder of `at`, laid out by the caller.
    explicit ProgramFolder(const Layout& at);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // Creates the main dialog and opens it as the program does at start-up.
    void Open();
    // A fresh run of the program: a new dialog on a new host (the files stay).
    void Restart();

    // What the user will do when the program asks. The next file dialog answers `path`.
    void Choose(const std::string& path);
    // The next picker gets `number` typed, then OK.
    void Pick(int number);
    // The next question is answered `answer`.
    void Answer(int answer);
    void Click(int id);
    // The messages shown since the dialog opened.
    const std::vector<MessageRequest>& Messages() const;

    // Writes the settings file before the dialog opens.
    void WriteSettings(const std::string& text);
    std::string exePath() const { return at.Exe(); }
    std::string iniPath() const { return at.Ini(); }
    // A file of the folder, beside the executable or on the card (their folders are made as
    // needed).
    std::string File(const std::string& relative) const;
    std::string Beside(const std::string& name) const { return File(at.exeFolder + "/" + name); }
    std::string Card(const std::string& name) const { return File("card/" + name); }

    CSongData& state() { return *dlg->State(); }

  private:
    std::unique_ptr<TempDir> own_;  // the temporary folder, when the fixture made it

  public:
    Layout at;
    std::unique_ptr<ScriptedHost> host;
    std::unique_ptr<CUtabaDlg> dlg;
};

}  // namespace utaba::testing
