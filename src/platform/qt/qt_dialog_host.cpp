#include "platform/qt/qt_dialog_host.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

#include "platform/qt/accessibility.h"
#include "platform/qt/app_icon.h"
#include "platform/qt/drop_target.h"
#include "platform/qt/progress_window.h"
#include "platform/qt/qt_services.h"
#include "res/messages.h"
#include "songdata/song_settings.h"

namespace utaba::qt {
namespace {

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

QIcon SwatchIcon(ColourRef colour, int side, qreal ratio) {
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // A dark frame, so that black and white show against any background.
    painter.setPen(QPen(QColor(64, 64, 64), 0));
    painter.setBrush(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    painter.drawRect(QRectF(0.5, 0.5, side - 1.0, side - 1.0));
    return QIcon(pixmap);
}

QtDialogHost::QtDialogHost(CDialog& dialog, QWidget* owner, std::shared_ptr<bool> busy)
    : dialog_(dialog), busy_(busy ? std::move(busy) : std::make_shared<bool>(false)) {
    // While work runs in RunWithProgress nothing else may start, not even through the close
    // box, which no input filter holds back.
    WindowEvents events{
        [this](int id) {
            if (!*busy_)
                dialog_.Command(id);
        },
        [this](int id) {
            if (!*busy_)
                dialog_.SelectionChange(id);
        },
        [this](int command) {
            if (!*busy_)
                dialog_.SystemCommand(command);
        },
    };
    window_ = std::make_unique<TemplateWindow>(res::FindTemplate(dialog.TemplateId()), owner,
                                               std::move(events));
    if (dialog_.AcceptsDroppedFiles()) {
        new DropTarget(
            *window_, [this](const std::vector<std::string>& paths) { dialog_.DropFiles(paths); },
            [this] { return !*busy_; });
    }
    dialog_.Attach(this);
}

QtDialogHost::~QtDialogHost() {
    modeless_.clear();
    dialog_.Attach(nullptr);
}

void QtDialogHost::Prepare() {
    // The window stands at its place before its initialisation runs, so that a message box
    // shown meanwhile (the picker's word list missing) is centred over it, not over the
    // screen's corner.
    window_->Centre();
    const bool focusFirst = dialog_.InitDialog();
    if (focusFirst) {
        if (QWidget* first = window_->FirstTabStop())
            first->setFocus(Qt::TabFocusReason);  // an edit reached this way selects its text
    }
}

int QtDialogHost::Exec() {
    Prepare();
    if (!Ended())
        window_->exec();
    return Result();
}

void QtDialogHost::Open() {
    Prepare();
    if (!Ended())
        window_->show();
}

QWidget& QtDialogHost::Widget(int id) {
    QWidget* widget = window_->Control(id);
    if (!widget)
        throw std::logic_error("dialog " + std::to_string(dialog_.TemplateId()) +
                               " has no control " + std::to_string(id));
    return *widget;
}

template <class T>
T& QtDialogHost::As(int id) {
    auto* control = qobject_cast<T*>(&Widget(id));
    if (!control)
        throw std::logic_error("control " + std::to_string(id) + " is not a " +
                               T::staticMetaObject.className());
    return *control;
}

std::string QtDialogHost::GetText(int id) {
    QWidget& widget = Widget(id);
    if (auto* edit = qobject_cast<QLineEdit*>(&widget))
        return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        return button->text().toStdString();
    if (auto* list = qobject_cast<QComboBox*>(&widget))
        return list->currentText().toStdString();
    return widget.windowTitle().toStdString();
}

void QtDialogHost::SetText(int id, const std::string& text) {
    QWidget& widget = Widget(id);
    if (auto* edit = qobject_cast<QLineEdit*>(&widget))
        edit->setText(ToQString(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        button->setText(ToQString(text));
}

void QtDialogHost::FocusAndSelectAll(int id) {
    QWidget& widget = Widget(id);
    widget.setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(&widget))
        edit->selectAll();
}

int QtDialogHost::GetCheck(int id) {
    return As<QAbstractButton>(id).isChecked() ? 1 : 0;
}

void QtDialogHost::SetCheck(int id, int state) {
    // setChecked raises no click, and the radio buttons are not exclusive in Qt's sense, so
    // the others of the group keep their states.
    As<QAbstractButton>(id).setChecked(state != 0);
}

void QtDialogHost::Enable(int id, bool on) {
    Widget(id).setEnabled(on);
}

bool QtDialogHost::IsEnabled(int id) {
    return Widget(id).isEnabled();
}

int QtDialogHost::AddString(int id, const std::string& text) {
    if (auto* rows = qobject_cast<QListWidget*>(&Widget(id))) {
        const QSignalBlocker quiet(rows);
        rows->addItem(ToQString(text));
        return rows->count() - 1;
    }
    QComboBox& list = As<QComboBox>(id);
    const QSignalBlocker quiet(list);
    list.addItem(ToQString(text));
    return list.count() - 1;
}

void QtDialogHost::SetCurSel(int id, int index) {
    if (auto* rows = qobject_cast<QListWidget*>(&Widget(id))) {
        const QSignalBlocker quiet(rows);
        rows->setCurrentRow(index >= 0 && index < rows->count() ? index : -1);
        return;
    }
    QComboBox& list = As<QComboBox>(id);
    {
        const QSignalBlocker quiet(list);  // a selection by the program raises no event
        list.setCurrentIndex(index >= 0 && index < list.count() ? index : -1);
    }
    MarkShownEntry(list);
}

int QtDialogHost::GetCurSel(int id) {
    if (auto* rows = qobject_cast<QListWidget*>(&Widget(id)))
        return rows->currentItem() && rows->currentItem()->isSelected() ? rows->currentRow() : -1;
    return As<QComboBox>(id).currentIndex();
}

int QtDialogHost::GetCount(int id) {
    if (auto* rows = qobject_cast<QListWidget*>(&Widget(id)))
        return rows->count();
    return As<QComboBox>(id).count();
}

void QtDialogHost::ResetContent(int id) {
    if (auto* rows = qobject_cast<QListWidget*>(&Widget(id))) {
        const QSignalBlocker quiet(rows);
        rows->clear();
        return;
    }
    QComboBox& list = As<QComboBox>(id);
    const QSignalBlocker quiet(list);
    list.clear();
}

void QtDialogHost::SetDescription(int id, const std::string& text) {
    QWidget& control = Widget(id);
    control.setToolTip(ToQString(text));
    control.setAccessibleDescription(ToQString(text));
}

void QtDialogHost::SetItemColour(int id, int index, std::optional<ColourRef> colour) {
    QComboBox& list = As<QComboBox>(id);
    if (!colour || index < 0 || index >= list.count())
        return;
    const int side = list.fontMetrics().ascent();
    list.setIconSize(QSize(side, side));
    list.setItemIcon(index, SwatchIcon(*colour, side, list.devicePixelRatioF()));
    // An entry whose text does not name the colour it shows (他) is told with the colour's value,
    // which a sighted user sees in the swatch.
    const QString text = list.itemText(index);
    if (PaletteColourNamed(text.toStdString()) == colour)
        return;
    const QString told =
        text + QStringLiteral(" (") +
        ColourValueText(*colour & 0xFF, (*colour >> 8) & 0xFF, (*colour >> 16) & 0xFF) + u')';
    list.setItemData(index, told, Qt::AccessibleTextRole);
    if (index == list.currentIndex()) {
        QAccessibleValueChangeEvent changed(&list, told);
        QAccessible::updateAccessibility(&changed);
    }
}

bool QtDialogHost::AppendSystemMenuItem(const std::string& text, int command) {
    window_->AppendMenuItem(ToQString(text), command);
    return true;
}

void QtDialogHost::SetWindowIcon(int iconId) {
    // A window that shows the icon already (the application's, PrepareApplication) keeps it:
    // setting it again hands every rendering to the window system once more (on X11 twice,
    // 278 KB each time, before the first frame).
    if (iconId == res::kAppIcon && window_->windowIcon().cacheKey() != AppIcon().cacheKey())
        window_->setWindowIcon(AppIcon());
}

void QtDialogHost::EndDialog(int result) {
    for (const auto& beside : modeless_) {
        if (!beside->Ended())
            beside->EndDialog(IDCANCEL);
    }
    result_ = result;
    window_->done(result);
    // A window beside another goes once its events are done, as a modal one goes when its loop
    // ends: a hidden window would still be listed to screen readers.
    if (opener_) {
        QTimer::singleShot(0, opener_->window_.get(), [opener = opener_] {
            std::erase_if(opener->modeless_, [](const auto& beside) { return beside->Ended(); });
        });
    }
}

int QtDialogHost::MessageBox(const MessageRequest& request) {
    return ShowMessageBox(window_.get(), request);
}

std::optional<std::string> QtDialogHost::FileDialog(const FileDialogRequest& request) {
    return ShowFileDialog(window_.get(), request);
}

std::optional<ColourRef> QtDialogHost::ChooseColour(ColourRef initial) {
    return ShowColourChooser(window_.get(), initial);
}

std::optional<std::string> QtDialogHost::ChooseFolder(const std::string& initialFolder) {
    return ShowFolderChooser(window_.get(), initialFolder);
}

int QtDialogHost::RunModal(CDialog& child) {
    QtDialogHost host(child, window_.get());
    return host.Exec();
}

void QtDialogHost::OpenModeless(CDialog& child) {
    for (const auto& beside : modeless_) {
        if (&beside->dialog_ == &child && !beside->Ended()) {
            // A minimised view comes back as it was.
            TemplateWindow& open = *beside->window_;
            open.setWindowState(open.windowState() & ~Qt::WindowMinimized);
            open.raise();
            open.activateWindow();
            return;
        }
    }
    std::erase_if(modeless_, [](const auto& beside) { return beside->Ended(); });
    modeless_.push_back(std::make_unique<QtDialogHost>(child, window_.get(), busy_));
    QtDialogHost& opened = *modeless_.back();
    opened.opener_ = this;
    opened.Open();
    // The user asked for it: it takes the keyboard, as a modal window does on its own (Qt
    // activates only those when no window manager does).
    if (!opened.Ended())
        opened.window_->activateWindow();
}

bool QtDialogHost::IsOpen(const CDialog& child) {
    return std::any_of(modeless_.begin(), modeless_.end(), [&child](const auto& beside) {
        return &beside->dialog_ == &child && !beside->Ended();
    });
}

void QtDialogHost::RunWithProgress(const std::string& text, const ProgressStep& work) {
    *busy_ = true;
    try {
        RunWithProgressWindow(window_.get(), text, work, kProgressDelayMs);
    } catch (...) {
        *busy_ = false;
        throw;
    }
    *busy_ = false;
}

}  // namespace utaba::qt
