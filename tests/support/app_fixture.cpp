/*
 * Runs the main dialog against a scripted host and redirects the executable path, so that files
 * beside the program resolve inside the temporary folder.
 */
#include "support/app_fixture.h"

#include <filesystem>

#include "toolkit/text.h"

namespace utaba::testing {

AppFixture::AppFixture(const std::string& exeFolder) {
    // The file name x is only a placeholder that FolderOf strips again.
    exeDir = dir.File(exeFolder + "/x");
    exeDir = FolderOf(exeDir);
    exe = exeDir + kPathSeparator + "Utaba";
    OverrideExecutablePath(exe);
}

AppFixture::~AppFixture() {
    host.reset();
    dlg.reset();
    OverrideExecutablePath("");
}

std::string AppFixture::Beside(const std::string& name) const {
    return dir.File(FileNameOf(exeDir) + "/" + name);
}

void AppFixture::Open() {
    host = std::make_unique<ScriptedHost>(res::kMainDialog);
    dlg = std::make_unique<CUtabaDlg>();
    host->Open(*dlg);
}

void AppFixture::Restart() {
    host.reset();
    dlg.reset();
    Open();
}

}  // namespace utaba::testing
