#include "support/app_fixture.h"

#include <filesystem>

namespace utaba::testing {

AppFixture::AppFixture(const std::string& exeFolder) {
    exeDir = dir.File(exeFolder + "/x");
    exeDir = std::filesystem::path(exeDir).parent_path().string();
    exe = exeDir + "/Utaba";
    OverrideExecutablePath(exe);
}

AppFixture::~AppFixture() {
    host.reset();
    dlg.reset();
    OverrideExecutablePath("");
}

std::string AppFixture::Beside(const std::string& name) const {
    std::filesystem::path p = std::filesystem::path(exeDir) / name;
    std::filesystem::create_directories(p.parent_path());
    return p.string();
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
