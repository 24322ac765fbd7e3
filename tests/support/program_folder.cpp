/*
 * Runs the main dialog on a scripted host, with the executable path pointed into a test folder so
 * that the program finds its files there. A constructor sets the folder and the override, then
 * Open builds host and dialog. Choose, Pick, Answer and Click reach through the host, so they need
 * Open first, while settings and card files can be written before it.
 */
#include "support/program_folder.h"

#include <filesystem>

#include "toolkit/app_paths.h"
#include "toolkit/text.h"

namespace utaba::testing {

std::string Layout::In(const std::string& relative) const {
    std::string path = root + kPathSeparator + relative;
    // Starts behind the root, so that the root keeps its own spelling and only the relative part
    // has its "/" replaced.
    for (size_t k = root.size(); k < path.size(); ++k) {
        if (path[k] == '/')
            path[k] = kPathSeparator;
    }
    return path;
}

ProgramFolder::ProgramFolder(const std::string& exeFolder) : own_(std::make_unique<TempDir>()) {
    // The temporary folder as its files are named, with the executable's folder made in it.
    const std::string exeDir = FolderOf(own_->File(exeFolder + "/x"));
    // Cuts the separator and the folder name off the end: "/tmp/x/app" with "app" keeps 10 - 3 - 1
    // = 6 characters, "/tmp/x".
    at.root = exeDir.substr(0, exeDir.size() - exeFolder.size() - 1);
    at.exeFolder = exeFolder;
    OverrideExecutablePath(at.Exe());
}

ProgramFolder::ProgramFolder(const Layout& layout) : at(layout) {
    OverrideExecutablePath(at.Exe());
}

ProgramFolder::~ProgramFolder() {
    host.reset();
    dlg.reset();
    OverrideExecutablePath("");
}

void ProgramFolder::Open() {
    host = std::make_unique<ScriptedHost>(res::kMainDialog);
    dlg = std::make_unique<CUtabaDlg>();
    host->Open(*dlg);
}

// The new host brings a new script, so answers queued and messages recorded in the earlier run are
// gone; queue answers after this call.
void ProgramFolder::Restart() {
    host.reset();
    dlg.reset();
    Open();
}

void ProgramFolder::Choose(const std::string& path) {
    host->script().files.push_back(path);
}

void ProgramFolder::Pick(int number) {
    host->script().Pick(number);
}

void ProgramFolder::Answer(int answer) {
    host->script().answers.push_back(answer);
}

void ProgramFolder::Click(int id) {
    host->Click(id);
}

// Before Open there is no host; the static empty list keeps the returned reference valid then.
const std::vector<MessageRequest>& ProgramFolder::Messages() const {
    static const std::vector<MessageRequest> none;
    return host ? host->script().messages : none;
}

void ProgramFolder::WriteSettings(const std::string& text) {
    WriteText(iniPath(), text);
}

std::string ProgramFolder::File(const std::string& relative) const {
    if (own_)
        return own_->File(relative);
    const std::string path = at.In(relative);
    // Going through u8string makes the path's bytes count as UTF-8, not as the system's narrow
    // encoding.
    const std::u8string native(path.begin(), path.end());
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    return path;
}

}  // namespace utaba::testing
