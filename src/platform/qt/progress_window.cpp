#include "platform/qt/progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <atomic>
#include <exception>
#include <thread>

#include "res/messages.h"

namespace utaba::qt {
namespace {

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

// Swallows the user's input to every window of the program but `open` while it is installed.
class InputBlocker : public QObject {
  public:
    explicit InputBlocker(QWidget* open) : open_(open) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::Drop:
            case QEvent::DragEnter:
            case QEvent::DragMove:
                return !IsOpen(watched);
            default:
                return QObject::eventFilter(watched, event);
        }
    }

  private:
    // The progress window, its controls or its system window.
    bool IsOpen(QObject* watched) const {
        if (auto* widget = qobject_cast<QWidget*>(watched))
            return widget->window() == open_;
        if (auto* window = qobject_cast<QWindow*>(watched))
            return window == open_->windowHandle();
        return false;
    }

    QWidget* open_;
};

// How far the work is, told from its thread, and whether the person asked to stop it.
struct SharedProgress {
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> cancelled{false};
};

// The window itself. Escape and the close box cancel, as キャンセル does; nothing else ends it.
class ProgressDialog : public QDialog {
  public:
    ProgressDialog(QWidget* owner, const QString& text, SharedProgress& shared)
        : QDialog(owner), shared_(shared) {
        setWindowTitle(QCoreApplication::applicationName());
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
        setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(text);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        bar_ = new QProgressBar;
        bar_->setRange(0, 0);  // busy until the work tells how far it is
        bar_->setFormat(ToQString(res::FormatText(res::LoadText(res::kTextPercent), "%p")));
        bar_->setAccessibleName(text);
        label->setBuddy(bar_);
        layout->addWidget(bar_);
        auto* row = new QHBoxLayout;
        row->addStretch();
        cancel_ = new QPushButton(ToQString(res::LoadText(res::kTextCancel)));
        cancel_->setAutoDefault(true);
        cancel_->setDefault(true);
        connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
        row->addWidget(cancel_);
        layout->addLayout(row);
        setMinimumWidth(320);
    }

    // Shows how far the work is now.
    void Update() {
        const uint64_t total = shared_.total;
        if (total == 0)
            return;
        const uint64_t done = std::min<uint64_t>(shared_.done, total);
        if (bar_->maximum() != 100)
            bar_->setRange(0, 100);
        bar_->setValue(static_cast<int>(done * 100 / total));
    }

    void ShowOver() {
        Update();
        show();
        cancel_->setFocus();
    }

  protected:
    void reject() override { Cancel(); }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        Cancel();
    }

  private:
    void Cancel() {
        shared_.cancelled = true;
        cancel_->setEnabled(false);  // it is stopping: one press is enough
    }

    SharedProgress& shared_;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace

void RunWithProgressWindow(QWidget* owner, const std::string& text, const ProgressStep& work,
                           int delayMs) {
    SharedProgress shared;
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work([&shared](uint64_t bytesDone, uint64_t bytesTotal) {
                shared.total = bytesTotal;
                shared.done = bytesDone;
                return !shared.cancelled;
            });
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    // A window of its own rather than QProgressDialog, which shows and hides itself on timers.
    ProgressDialog progress(
        owner, ToQString(res::FormatText(res::LoadText(res::kTextCopying), text)), shared);
    QTimer::singleShot(delayMs, &progress, [&] {
        if (!done)
            progress.ShowOver();
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &progress, [&] {
        if (progress.isVisible())
            progress.Update();
    });
    tick.start(100);
    {
        // Paint and timers go on; what the user does meanwhile is dropped, as clicks on a window
        // under a modal one are, but in the progress window.
        InputBlocker blocker(&progress);
        loop.exec();
    }
    tick.stop();
    worker.join();
    progress.hide();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace utaba::qt
