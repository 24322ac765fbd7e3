#include "platform/qt/template_window.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QWindow>
#include <algorithm>

#include "platform/qt/accessibility.h"
#include "platform/qt/app_icon.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace utaba::qt {
namespace {

using res::ControlKind;

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A pop-up with a caption and a close box, no minimise or maximise box. The main dialog is a
// window of its own (its own task-bar entry); the others belong to their owner.
Qt::WindowFlags DialogFlags(bool ownTaskbarButton) {
    Qt::WindowFlags type = ownTaskbarButton ? Qt::Window : Qt::Dialog;
    return type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

bool IsTextControl(ControlKind kind) {
    return kind == ControlKind::Label || kind == ControlKind::RadioButton ||
           kind == ControlKind::CheckBox;
}

// Whether the text of a plain, unframed, unwrapped label fits `width` for certain: its whole text
// measured as one line (no narrower than the longest of its lines, and than the text without its
// mnemonic marks), with a pixel either side for rounding. The label's own measure lays the text
// out three times; a label that surely fits is not measured so.
bool SurelyFits(const QLabel& label, int width) {
    if (label.textFormat() != Qt::PlainText || label.wordWrap() || label.frameWidth() != 0)
        return false;
    const QMargins margins = label.contentsMargins();
    const int bound = label.fontMetrics().horizontalAdvance(label.text()) + 2 + margins.left() +
                      margins.right() + 2 * label.margin() + std::max(0, label.indent());
    return bound <= width;
}

}  // namespace

TemplateWindow::TemplateWindow(const res::DialogTemplate& dialog, QWidget* owner,
                               WindowEvents events)
    : QDialog(owner, DialogFlags(dialog.ownTaskbarButton)),
      template_(dialog),
      events_(std::move(events)) {
    setObjectName(QStringLiteral("dialog%1").arg(dialog.id));
    setWindowTitle(ToQString(dialog.caption));
    setFont(TemplateFont(dialog));
    units_ = MeasureBaseUnits(font());
    setFixedSize(MulDiv(dialog.width, units_.x, 4), MulDiv(dialog.height, units_.y, 8));
    setSizeGripEnabled(false);
    InstallAccessibility();
    BuildControls();
    DescribeControls(*this);
}

void TemplateWindow::showEvent(QShowEvent* event) {
    // The focus that the window starts with shows its focus ring, as after Tab: the window is
    // used from the keyboard from its first moment (Qt draws the ring only once the focus has
    // moved by a key, and forgets that when the window is shown).
    setAttribute(Qt::WA_KeyboardFocusChange);
    QDialog::showEvent(event);
}

QWidget* TemplateWindow::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QWidget* TemplateWindow::FirstTabStop() const {
    for (const res::ControlTemplate& row : template_.controls) {
        QWidget* widget = Control(row.id);
        if (widget && (row.style & res::kTabStop) && !widget->isHidden() && widget->isEnabled())
            return widget;
    }
    return nullptr;
}

void TemplateWindow::BuildControls() {
    int group = 0;
    for (const res::ControlTemplate& row : template_.controls) {
        if (row.style & res::kGroupStart)
            ++group;
        QWidget* widget = MakeControl(row, group);
        Place(widget, row);
        widget->setFocusPolicy((row.style & res::kTabStop) ? Qt::StrongFocus : Qt::NoFocus);
        if (row.style & res::kDisabled)
            widget->setEnabled(false);
        if (row.style & res::kHidden)
            widget->hide();
        if (row.id != res::kNoId) {
            widget->setObjectName(QString::number(row.id));
            controls_[row.id] = widget;
        }
    }
    // Once every label exists: a list's label may come after it in the template.
    for (const auto& [id, widget] : controls_) {
        const std::string name = res::AccessibleNameOf(template_, id);
        if (!name.empty())
            Name(widget, QString::fromStdString(name));
    }
    for (auto& [group, radio] : radios_)
        UpdateRadioTabStop(group);
}

void MarkShownEntry(QComboBox& list) {
    list.view()->selectionModel()->setCurrentIndex(
        list.model()->index(list.currentIndex(), list.modelColumn()),
        QItemSelectionModel::ClearAndSelect);
}

void TemplateWindow::Name(QWidget* control, const QString& name) {
    // A list is labelled by its label (the label's buddy), so its own name stays free for the
    // entry it shows; see accessibility.h.
    if (qobject_cast<QComboBox*>(control)) {
        for (auto* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (label->text() == name) {
                label->setBuddy(control);
                return;
            }
        }
    }
    control->setAccessibleName(name);
}

std::vector<QAbstractButton*> TemplateWindow::RadioGroup(int group) const {
    std::vector<QAbstractButton*> buttons;
    for (const auto& [otherGroup, radio] : radios_) {
        if (otherGroup == group)
            buttons.push_back(radio);
    }
    return buttons;
}

void TemplateWindow::UpdateRadioTabStop(int group) {
    // As the system's radio buttons do: the checked button of a group is its tab stop, so Tab
    // lands on it; the others take the focus by a click or the arrow keys only. With none
    // checked, the first one is the tab stop, so the group can still be reached.
    const std::vector<QAbstractButton*> buttons = RadioGroup(group);
    QAbstractButton* stop = nullptr;
    for (QAbstractButton* button : buttons) {
        if (button->isChecked() && !stop)
            stop = button;
    }
    if (!stop && !buttons.empty())
        stop = buttons.front();
    for (QAbstractButton* button : buttons)
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TemplateWindow::MoveInRadioGroup(QAbstractButton* from, int group, bool forward) {
    // The arrow keys go round the group's buttons that can take input, and a button reached
    // that is not checked yet is clicked, as the system's dialog manager does.
    const std::vector<QAbstractButton*> buttons = RadioGroup(group);
    const auto at = std::find(buttons.begin(), buttons.end(), from);
    if (at == buttons.end())
        return false;
    const size_t n = buttons.size();
    size_t index = static_cast<size_t>(at - buttons.begin());
    for (size_t step = 1; step < n; ++step) {
        QAbstractButton* next = buttons[(index + (forward ? step : n - step)) % n];
        if (next->isHidden() || !next->isEnabled())
            continue;
        next->setFocus(Qt::TabFocusReason);
        if (!next->isChecked())
            next->click();
        return true;
    }
    return true;  // alone in its group: the key does nothing
}

bool TemplateWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool back = key->key() == Qt::Key_Up || key->key() == Qt::Key_Left;
        const bool ahead = key->key() == Qt::Key_Down || key->key() == Qt::Key_Right;
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((back || ahead) && mods == Qt::NoModifier) {
            for (const auto& [group, radio] : radios_) {
                if (radio == watched)
                    return MoveInRadioGroup(radio, group, ahead);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

QWidget* TemplateWindow::MakeControl(const res::ControlTemplate& row, int group) {
    const QString text = ToQString(row.text);
    switch (row.kind) {
        case ControlKind::GroupBox:
            return new QGroupBox(text, this);
        case ControlKind::Label: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case ControlKind::Icon: {
            // The picture control takes the icon's size, the system's standard 32 x 32.
            auto* picture = new QLabel(this);
            picture->setPixmap(AppIcon().pixmap(QSize(32, 32), devicePixelRatioF()));
            return picture;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            edit->setReadOnly((row.style & res::kReadOnly) != 0);
            return edit;
        }
        case ControlKind::ListBox: {
            // The rows keep the order in which they were added; one is chosen at a time. The
            // host fills and selects with the signals blocked, so a change here is the user's.
            auto* list = new QListWidget(this);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setTabKeyNavigation(false);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            // The current row is the chosen one, also where Qt makes the first row current as
            // the list takes the focus: what the focus frame shows is what is chosen.
            connect(list, &QListWidget::currentRowChanged, this, [this, list, id = row.id](int at) {
                if (QListWidgetItem* item = list->item(at); item && !item->isSelected()) {
                    const QSignalBlocker quiet(list);
                    item->setSelected(true);
                }
                events_.selectionChange(id);
            });
            return list;
        }
        case ControlKind::DropDownList: {
            auto* list = new QComboBox(this);
            list->setEditable(false);
            list->setInsertPolicy(QComboBox::NoInsert);
            connect(list, &QComboBox::activated, this,
                    [this, id = row.id](int) { events_.selectionChange(id); });
            connect(list, &QComboBox::currentIndexChanged, list,
                    [list](int) { MarkShownEntry(*list); });
            return list;
        }
        default:
            return MakeButton(row, group);
    }
}

QWidget* TemplateWindow::MakeButton(const res::ControlTemplate& row, int group) {
    const QString text = ToQString(row.text);
    QAbstractButton* button = nullptr;
    if (row.kind == ControlKind::RadioButton) {
        // Not exclusive: the program sets each button's state on its own; a click clears the
        // others of the group here.
        auto* radio = new QRadioButton(text, this);
        radio->setAutoExclusive(false);
        radio->installEventFilter(this);  // the arrow keys move within the group
        radios_.emplace_back(group, radio);
        connect(radio, &QAbstractButton::toggled, this,
                [this, group] { UpdateRadioTabStop(group); });
        button = radio;
    } else if (row.kind == ControlKind::CheckBox) {
        button = new QCheckBox(text, this);
    } else {
        auto* push = new QPushButton(text, this);
        // Enter is routed by the window (keyPressEvent), not by Qt's auto-default buttons.
        push->setAutoDefault(false);
        push->setDefault(row.kind == ControlKind::DefaultPushButton && !(row.style & res::kHidden));
        button = push;
    }
    connect(button, &QAbstractButton::clicked, this,
            [this, button, id = row.id, group] { OnButtonClicked(button, id, group); });
    return button;
}

void TemplateWindow::Place(QWidget* widget, const res::ControlTemplate& row) {
    QRect rect = DialogUnitsToPixels(QRect(row.x, row.y, row.width, row.height), units_);
    if (row.kind == ControlKind::DropDownList) {
        // The template's height includes the opened list; the field keeps its own height and
        // the list shows as many entries as that height holds.
        auto* list = static_cast<QComboBox*>(widget);
        const int field = list->sizeHint().height();
        const int entry = list->fontMetrics().height() + 2;
        list->setMaxVisibleItems(std::max(1, (rect.height() - field) / entry));
        rect.setHeight(field);
    } else if (IsTextControl(row.kind)) {
        // The stand-in font is wider than the original one: a text that would be cut grows to
        // its full width, as far as the dialog's edge.
        const auto* label = qobject_cast<const QLabel*>(widget);
        const int needed =
            label && SurelyFits(*label, rect.width()) ? rect.width() : widget->sizeHint().width();
        const int room = width() - rect.x();
        if (needed > rect.width())
            rect.setWidth(std::min(needed, room));
    }
    widget->setGeometry(rect);
}

void TemplateWindow::OnButtonClicked(QAbstractButton* button, int id, int group) {
    if (qobject_cast<QRadioButton*>(button))
        ClickAutoRadio(button, group);
    if (id != res::kNoId)
        events_.command(id);
}

void TemplateWindow::ClickAutoRadio(QAbstractButton* button, int group) {
    button->setChecked(true);
    for (auto& [otherGroup, other] : radios_) {
        if (otherGroup == group && other != button)
            other->setChecked(false);
    }
}

int TemplateWindow::EnterCommand() const {
    // A focused push button takes Enter for itself; otherwise the template's default button
    // does, hidden or not.
    if (auto* push = qobject_cast<QPushButton*>(focusWidget())) {
        for (auto& [id, widget] : controls_) {
            if (widget == push)
                return id;
        }
    }
    for (const res::ControlTemplate& row : template_.controls) {
        if (row.kind == ControlKind::DefaultPushButton)
            return row.id;
    }
    return res::kIdOk;
}

void TemplateWindow::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && mods == Qt::NoModifier) {
        const int id = EnterCommand();
        QWidget* target = Control(id);
        if (!target || target->isEnabled())
            events_.command(id);
        return;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        events_.command(res::kIdCancel);
        return;
    }
    QWidget::keyPressEvent(event);  // not QDialog's: it would accept or reject on its own
}

void TemplateWindow::closeEvent(QCloseEvent* event) {
    events_.command(res::kIdCancel);
    // The dialog closes only when the command ended it.
    if (isVisible())
        event->ignore();
    else
        event->accept();
}

void TemplateWindow::accept() {
    events_.command(res::kIdOk);
}

void TemplateWindow::reject() {
    events_.command(res::kIdCancel);
}

void TemplateWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (!menu_)
        return QDialog::contextMenuEvent(event);
    // The chosen entry's command runs after the menu has closed, as a system command does.
    QAction* chosen = menu_->exec(event->globalPos());
    if (chosen)
        events_.systemCommand(chosen->data().toInt());
}

void TemplateWindow::AppendMenuItem(const QString& text, int command) {
#ifdef Q_OS_WIN
    HMENU system = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system, MF_STRING, command, reinterpret_cast<LPCWSTR>(text.utf16()));
    systemCommands_.push_back(command);
#else
    if (!menu_)
        menu_ = new QMenu(this);
    menu_->addSeparator();  // a leading separator is collapsed by QMenu
    QAction* action = menu_->addAction(text);
    action->setData(command);
#endif
}

#ifdef Q_OS_WIN
bool TemplateWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_SYSCOMMAND) {
        const int command = static_cast<int>(msg->wParam & 0xFFF0);
        for (int appended : systemCommands_) {
            if ((appended & 0xFFF0) == command) {
                events_.systemCommand(static_cast<int>(msg->wParam));
                *result = 0;
                return true;
            }
        }
    }
    return QDialog::nativeEvent(eventType, message, result);
}
#endif

void TemplateWindow::Centre() {
    QRect area;
    if (QWidget* owner = parentWidget()) {
        area = owner->window()->frameGeometry();
    } else {
        QScreen* screen = QGuiApplication::primaryScreen();
        area = screen ? screen->availableGeometry() : QRect(0, 0, width(), height());
    }
    // The whole window, frame included, is centred; its frame is known once it exists.
    winId();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect outer(QPoint(0, 0), size().grownBy(frame));
    move(area.center() - outer.center());
}

}  // namespace utaba::qt
