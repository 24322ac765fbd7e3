#include "platform/qt/qt_services.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "toolkit/app_paths.h"

namespace utaba::qt {
namespace {

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

QMessageBox::Icon BoxIcon(res::Icon icon, res::Buttons buttons) {
    switch (icon) {
        case res::Icon::Error:
            return QMessageBox::Critical;
        case res::Icon::Warning:
            return QMessageBox::Warning;
        case res::Icon::Question:
            return QMessageBox::Question;
        case res::Icon::Information:
            return QMessageBox::Information;
        case res::Icon::None:
            break;
    }
    const bool yesNo = buttons == res::Buttons::YesNo || buttons == res::Buttons::YesNoCancel;
    return yesNo ? QMessageBox::Question : QMessageBox::Warning;
}

QMessageBox::StandardButtons BoxButtons(res::Buttons buttons) {
    switch (buttons) {
        case res::Buttons::Ok:
            return QMessageBox::Ok;
        case res::Buttons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case res::Buttons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case res::Buttons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

int Answer(QMessageBox::StandardButton button, res::Buttons buttons) {
    switch (button) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Cancel:
            return IDCANCEL;
        default:  // closed without a button: only boxes with a way out get here
            return buttons == res::Buttons::Ok ? IDOK : IDCANCEL;
    }
}

// The dialog's first button is the default, as in the system's message boxes.
QMessageBox::StandardButton FirstButton(res::Buttons buttons) {
    const bool yes = buttons == res::Buttons::YesNo || buttons == res::Buttons::YesNoCancel;
    return yes ? QMessageBox::Yes : QMessageBox::Ok;
}

// "音声ファイル(.wav)" and "*.WAV;*.BIN" as one Qt name filter.
QString NameFilter(const QString& description, const QString& patterns) {
    QStringList parts;
    for (const QString& p : patterns.split(u';', Qt::SkipEmptyParts))
        parts << CaseInsensitivePattern(p.trimmed());
    return description + QStringLiteral(" (") + parts.join(u' ') + u')';
}

}  // namespace

QString CaseInsensitivePattern(const QString& pattern) {
    QString out;
    for (QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += u'[' + c.toLower() + c.toUpper() + u']';
        else
            out += c;
    }
    return out;
}

QStringList NameFiltersFromText(const std::string& filter) {
    QStringList items = ToQString(filter).split(u'|');
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();  // the text ends with "|"
    QStringList filters;
    for (qsizetype i = 0; i + 1 < items.size(); i += 2)
        filters << NameFilter(items[i], items[i + 1]);
    return filters;
}

int ShowMessageBox(QWidget* parent, const MessageRequest& request) {
    QMessageBox box(parent);
    box.setWindowTitle(ToQString(ApplicationName()));
    box.setTextFormat(Qt::PlainText);  // a path with "<" must not become markup
    box.setText(ToQString(request.text));
    box.setIcon(BoxIcon(request.icon, request.buttons));
    box.setStandardButtons(BoxButtons(request.buttons));
    box.setDefaultButton(FirstButton(request.buttons));
    box.exec();
    return Answer(box.standardButton(box.clickedButton()), request.buttons);
}

std::optional<std::string> ShowFileDialog(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The descriptions already name their patterns; the case-insensitive forms stay hidden.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // the caller finds out whether the file opens
    dialog.setNameFilters(NameFiltersFromText(request.filter));
    dialog.setDefaultSuffix(ToQString(request.defaultExt));
    if (!request.initialPath.empty()) {
        const QFileInfo initial(ToQString(request.initialPath));
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toStdString();
}

std::optional<ColourRef> ShowColourDialog(QWidget* parent, ColourRef initial) {
    QColorDialog dialog(parent);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setCurrentColor(QColor(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QColor chosen = dialog.selectedColor();
    return MakeColour(static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
                      static_cast<uint8_t>(chosen.blue()));
}

}  // namespace utaba::qt
