#include "platform/qt/accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include "platform/qt/template_window.h"
#include "res/messages.h"

namespace utaba::qt {
namespace {

// A button's text without its mnemonic marks: "&&" stands for "&", a lone "&" goes.
QString WithoutMnemonic(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

template <class T>
QList<T*> ControlsOf(const QWidget& window) {
    return window.findChildren<T*>(QString(), Qt::FindDirectChildrenOnly);
}

// The group box whose frame holds `control` (a control of a template window), or nullptr.
QGroupBox* GroupAround(const QWidget& control) {
    for (QGroupBox* box : ControlsOf<QGroupBox>(*control.parentWidget())) {
        if (box != &control && box->geometry().contains(control.geometry()))
            return box;
    }
    return nullptr;
}

// A group box's name as a screen reader tells it: its caption, or the name given to it.
QString GroupName(const QGroupBox& box) {
    return box.accessibleName().isEmpty() ? WithoutMnemonic(box.title()) : box.accessibleName();
}

// The text that follows edit `edit` on its row in the same group, such as its unit ("×0.1秒"),
// or nullptr.
QLabel* TextAfter(const QLineEdit& edit) {
    const QRect field = edit.geometry();
    QLabel* nearest = nullptr;
    for (QLabel* label : ControlsOf<QLabel>(*edit.parentWidget())) {
        const QRect r = label->geometry();
        if (label->text().isEmpty() || r.left() <= field.right() || r.top() > field.bottom() ||
            r.bottom() < field.top() || GroupAround(*label) != GroupAround(edit))
            continue;
        if (!nearest || r.left() < nearest->geometry().left())
            nearest = label;
    }
    return nearest;
}

QString Text(int id) {
    return QString::fromStdString(res::LoadText(id));
}

class DialogAccessible : public QAccessibleWidget {
  public:
    explicit DialogAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Dialog) {}

    int childCount() const override { return static_cast<int>(Offered().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> offered = Offered();
        if (index < 0 || index >= offered.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(offered[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        return static_cast<int>(Offered().indexOf(qobject_cast<QWidget*>(child->object())));
    }

  private:
    // The controls in creation order, which is the template's; a hidden one is not there for
    // anyone. The window's context menu is there while it is open, as the window's last child
    // (Qt leaves a pop-up out of the application's windows, so it would be nowhere else).
    QList<QWidget*> Offered() const {
        QList<QWidget*> offered;
        for (QObject* object : widget()->children()) {
            auto* control = qobject_cast<QWidget*>(object);
            if (control && !control->isHidden() &&
                (!control->isWindow() || qobject_cast<QMenu*>(control)))
                offered << control;
        }
        return offered;
    }
};

class RadioAccessible : public QAccessibleWidget {
  public:
    explicit RadioAccessible(QWidget* button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return WithoutMnemonic(Button()->text());
        return QAccessibleWidget::text(t);
    }
    // A radio button is labelled by the group box around it too, which is how a screen reader
    // finds the name of a radio group (Orca tells it on arriving in the group).
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        auto related = QAccessibleWidget::relations(match);
        if (match & QAccessible::Label) {
            if (QGroupBox* box = GroupAround(*widget()))
                related.append({QAccessible::queryAccessibleInterface(box), QAccessible::Label});
        }
        return related;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = Button()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Choosing a radio button is its click: it is checked, the others of its group cleared.
        if (action == toggleAction() || action == pressAction())
            Button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

  private:
    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

class ListAccessible : public QAccessibleWidget {
  public:
    explicit ListAccessible(QWidget* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    // AT-SPI has no text value for a combo box: Qt's bridge gives its name as the value, and
    // reports a change of the entry as a change of the name. So the name is the shown entry
    // (unless the window names the list itself), and the label comes through the label
    // relation of the QLabel whose buddy the list is.
    // An entry told otherwise than by its text (a colour by its value) is told so here too.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value ||
            (t == QAccessible::Name && widget()->accessibleName().isEmpty())) {
            const QString told = List()->currentData(Qt::AccessibleTextRole).toString();
            return told.isEmpty() ? List()->currentText() : told;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = List()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    // The opened list with its entries.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == List()->view() ? 0 : -1;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled())
            names << showMenuAction() << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction())
            List()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

  private:
    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* TemplateInterfaces(const QString& className, QObject* object) {
    // Asked once for each class of the object's hierarchy, the most derived first: answer there.
    if (!object || !object->isWidgetType() || className != object->metaObject()->className())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (qobject_cast<TemplateWindow*>(widget))
        return new DialogAccessible(widget);
    if (!qobject_cast<TemplateWindow*>(widget->parentWidget()))
        return nullptr;  // the controls of Qt's own dialogs keep Qt's interfaces
    if (className == QLatin1String("QRadioButton"))
        return new RadioAccessible(widget);
    if (className == QLatin1String("QComboBox"))
        return new ListAccessible(widget);
    return nullptr;
}

}  // namespace

void DescribeControls(QWidget& window) {
    for (QGroupBox* box : ControlsOf<QGroupBox>(window)) {
        if (!box->title().isEmpty())
            continue;
        for (QCheckBox* check : ControlsOf<QCheckBox>(window)) {
            if (GroupAround(*check) == box)
                box->setAccessibleName(WithoutMnemonic(check->text()));
        }
    }
    for (QLineEdit* edit : ControlsOf<QLineEdit>(window)) {
        QStringList description;
        if (QLabel* after = TextAfter(*edit))
            description << after->text();
        if (QGroupBox* box = GroupAround(*edit)) {
            const QString group = GroupName(*box);
            if (!group.isEmpty() && !edit->accessibleName().contains(group))
                description << group;
        }
        if (!description.isEmpty())
            edit->setAccessibleDescription(description.join(u'、'));
    }
    for (QLabel* label : ControlsOf<QLabel>(window)) {
        if (label->text().isEmpty() && !label->pixmap().isNull())
            label->setAccessibleName(Text(res::kTextIconInformation));
    }
}

void NameMessageIcon(QMessageBox& box) {
    int kind = 0;
    switch (box.icon()) {
        case QMessageBox::Warning:
            kind = res::kTextIconWarning;
            break;
        case QMessageBox::Information:
            kind = res::kTextIconInformation;
            break;
        case QMessageBox::Question:
            kind = res::kTextIconQuestion;
            break;
        case QMessageBox::Critical:
            kind = res::kTextIconError;
            break;
        default:
            return;
    }
    // Qt tells the box itself as an alert (its AT-SPI role), whatever its kind.
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(Text(kind));
    box.setAccessibleDescription(Text(kind));
}

QString ColourValueText(int red, int green, int blue) {
    return Text(res::kTextColourValue).arg(red).arg(green).arg(blue);
}

void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&TemplateInterfaces);
        return true;
    }();
    (void)installed;
}

}  // namespace utaba::qt
