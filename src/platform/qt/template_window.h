// A QDialog built from one of the dialog templates of res/: every control at its place in
// dialog units, in creation order, named by its number (objectName "1000"). The window only
// shows and forwards: clicks, user selections, Enter, Escape, the close box and the about entry
// go to the callbacks, which belong to the host.
#pragma once

#include <QDialog>
#include <QList>
#include <functional>
#include <map>
#include <vector>

#include "platform/qt/dialog_units.h"
#include "res/templates.h"

class QAbstractButton;
class QComboBox;
class QMenu;

namespace utaba::qt {

// Marks the entry that `list` shows as the selected entry of its drop-down part, which Qt does
// only when the list opens: so the entries' selected state, as a screen reader reads it, is the
// shown one even before the first opening and after a change made while the list was closed.
// The window calls it on every change of the shown entry; a change made with the list's signals
// blocked calls it itself.
void MarkShownEntry(QComboBox& list);

struct WindowEvents {
    std::function<void(int id)> command;             // a click, Enter (1), Escape or close box (2)
    std::function<void(int id)> selectionChange;     // a list selection by the user
    std::function<void(int command)> systemCommand;  // an entry appended to the system menu
};

class TemplateWindow : public QDialog {
    Q_OBJECT

  public:
    // Builds template `dialog` with `owner` as its owner window (none for the main dialog).
    TemplateWindow(const res::DialogTemplate& dialog, QWidget* owner, WindowEvents events);

    const res::DialogTemplate& Template() const { return template_; }
    BaseUnits Units() const { return units_; }
    // The control with number `id`, or nullptr.
    QWidget* Control(int id) const;
    // The first control in creation order that Tab can reach now (visible, enabled, tab stop).
    QWidget* FirstTabStop() const;

    // Adds a separator and an entry to the menu that stands for the system menu: on Linux the
    // window's context menu (right click or the menu key).
    void AppendMenuItem(const QString& text, int command);
    // Places the window centred over its owner, or on the screen when it has none.
    void Centre();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Whatever would accept or reject the dialog is a command; only EndDialog ends it.
    void accept() override;
    void reject() override;
#ifdef Q_OS_WIN
    // The about entry sits in the real system menu; its WM_SYSCOMMAND becomes a system command.
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

  private:
    void BuildControls();
    // Gives a control its accessible name: an edit's is `name`; a list is made the buddy of its
    // label of that text, so that its name can be the entry it shows (accessibility.h).
    void Name(QWidget* control, const QString& name);
    QWidget* MakeControl(const res::ControlTemplate& row, int group);
    QWidget* MakeButton(const res::ControlTemplate& row, int group);
    void Place(QWidget* widget, const res::ControlTemplate& row);
    void OnButtonClicked(QAbstractButton* button, int id, int group);
    void ClickAutoRadio(QAbstractButton* button, int group);
    std::vector<QAbstractButton*> RadioGroup(int group) const;
    void UpdateRadioTabStop(int group);
    bool MoveInRadioGroup(QAbstractButton* from, int group, bool forward);
    int EnterCommand() const;

    const res::DialogTemplate& template_;
    WindowEvents events_;
    BaseUnits units_;
    std::map<int, QWidget*> controls_;
    std::vector<std::pair<int, QAbstractButton*>> radios_;  // group, button
    QMenu* menu_ = nullptr;
    std::vector<int> systemCommands_;  // Windows: the commands appended to the system menu
};

}  // namespace utaba::qt
