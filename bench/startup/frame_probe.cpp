// Preloaded (LD_PRELOAD) into a Qt program by scripts/bench-startup. When the program's first
// window has painted its first frame, the probe prints the wall-clock time of that moment and,
// a little later, the process's peak resident memory, then ends the process at once, so the
// program itself stays unchanged and writes nothing.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace {

long long WallClockNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// VmHWM of /proc/self/status, in kB.
long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

class FirstFrameProbe : public QObject {
  public:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (fired_ || event->type() != QEvent::Paint || !object->isWidgetType() ||
            !static_cast<QWidget*>(object)->isWindow())
            return false;
        fired_ = true;
        // The frame is on the screen once this paint has been flushed: the next turn of the loop.
        QTimer::singleShot(0, [] {
            const long long shown = WallClockNs();
            QTimer::singleShot(300, [shown] {
                std::printf("first_frame_ns=%lld peak_rss_kb=%ld\n", shown, PeakResidentKb());
                std::fflush(stdout);
                _exit(0);
            });
        });
        return false;
    }

  private:
    bool fired_ = false;
};

void InstallProbe() {
    qApp->installEventFilter(new FirstFrameProbe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
