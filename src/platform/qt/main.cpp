// Utaba: prepares song data for a small humanoid robot's memory card.
#include <QApplication>

#include "platform/qt/desktop_entry.h"
#include "platform/qt/qt_app.h"

namespace {
utaba::qt::CUtabaApp theApp;  // the one application object
}  // namespace

int main(int argc, char** argv) {
    // The one option: registers this copy with the desktop and ends, without a window.
    if (auto status = utaba::qt::RunDesktopEntryOption(argc, argv))
        return *status;
    QApplication qtApp(argc, argv);
    utaba::qt::PrepareApplication(qtApp);
    theApp.InitInstance();
    return 0;
}
