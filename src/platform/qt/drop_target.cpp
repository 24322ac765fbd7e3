/*
 * Answers drag and drop events for a window through an event filter, checking the carried URLs
 * afresh at each event and passing the paths to a callback on release.
 */
#include "platform/qt/drop_target.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace utaba::qt {
namespace {

// The local files that `data` carries; nothing when it carries anything else too.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // One web link among the URLs discards the paths gathered so far: two files and a link
        // give an empty list, not two.
        if (!url.isLocalFile())
            return {};
        files.push_back(url.toLocalFile().toStdString());
    }
    return files;
}

}  // namespace

// The window is the QObject parent and deletes this object, so whatever the callbacks capture must
// stay valid until then.
DropTarget::DropTarget(QWidget& window,
                       std::function<void(const std::vector<std::string>&)> dropped,
                       std::function<bool()> accepting)
    : QObject(&window), dropped_(std::move(dropped)), accepting_(std::move(accepting)) {
    // Reaches nested controls too, but only those that exist now, so the window must be filled
    // first.
    for (QWidget* child : window.findChildren<QWidget*>())
        child->setAcceptDrops(false);
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // The pointer says so when the drop would be ignored: not now, or several files.
            if (accepting_() && LocalFiles(drag->mimeData()).size() == 1)
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> files = LocalFiles(drop->mimeData());
            // Asked again here because work may have started since the last move.
            if (!accepting_() || files.empty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // The list lives only for this call; a callback that keeps paths must copy them.
            dropped_(files);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace utaba::qt
