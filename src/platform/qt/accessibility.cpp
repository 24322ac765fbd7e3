#include "platform/qt/accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

#include "platform/qt/template_window.h"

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
    // anyone.
    QList<QWidget*> Offered() const {
        QList<QWidget*> offered;
        for (QObject* object : widget()->children()) {
            auto* control = qobject_cast<QWidget*>(object);
            if (control && !control->isWindow() && !control->isHidden())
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
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value ||
            (t == QAccessible::Name && widget()->accessibleName().isEmpty()))
            return List()->currentText();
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

void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&TemplateInterfaces);
        return true;
    }();
    (void)installed;
}

}  // namespace utaba::qt
