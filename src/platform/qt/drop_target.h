// Files dropped on a template window: the window takes a drag that carries local files, and
// hands their paths over when they are dropped. Its controls take no drops of their own (an
// edit would take a file's name as text), so a drop anywhere on the window is the window's.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace utaba::qt {

class DropTarget : public QObject {
  public:
    // Makes `window` take dropped files; `dropped` gets their paths (UTF-8), `accepting` says
    // whether a drop is taken now (not while work runs).
    DropTarget(QWidget& window, std::function<void(const std::vector<std::string>&)> dropped,
               std::function<bool()> accepting);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void(const std::vector<std::string>&)> dropped_;
    std::function<bool()> accepting_;
};

}  // namespace utaba::qt
