// Utaba: prepares song data for a small humanoid robot's memory card.
#include <QApplication>

#include "platform/qt/qt_app.h"

namespace {
utaba::qt::CUtabaApp theApp;  // the one application object
}  // namespace

int main(int argc, char** argv) {
    // Options and a missing display end the program before Qt starts: no window, no Qt abort.
    if (auto status = utaba::qt::RunCommandLine(argc, argv))
        return *status;
    QApplication qtApp(argc, argv);
    utaba::qt::PrepareApplication(qtApp);
    theApp.InitInstance();
    return 0;
}
