// A main dialog on the scripted host, with a pretend executable in a temporary folder: the
// settings file, the word list and the song program images lie beside it there.
#pragma once

#include <memory>
#include <string>

#include "dialogs/utaba_dlg.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "toolkit/app_paths.h"
#include "toolkit/text.h"

namespace utaba::testing {

class AppFixture {
  public:
    // `exeFolder` is the folder of the pretend executable inside the temporary folder.
    explicit AppFixture(const std::string& exeFolder = "app");
    ~AppFixture();

    // Writes the settings file before the dialog opens.
    void WriteSettings(const std::string& text) { WriteText(iniPath(), text); }
    // Creates the main dialog and opens it as the program does at start-up.
    void Open();
    // A fresh run of the program: a new dialog on a new host (the files stay).
    void Restart();

    std::string exePath() const { return exe; }
    std::string iniPath() const { return exeDir + kPathSeparator + "Utaba.ini"; }
    // A file beside the pretend executable (its folders are created as needed).
    std::string Beside(const std::string& name) const;
    std::string Card(const std::string& name) const { return dir.File("card/" + name); }

    CSongData& state() { return *dlg->State(); }

    TempDir dir;
    std::string exeDir;
    std::string exe;
    std::unique_ptr<CUtabaDlg> dlg;
    std::unique_ptr<ScriptedHost> host;
};

}  // namespace utaba::testing
