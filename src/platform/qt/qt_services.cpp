#include "platform/qt/qt_services.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>

#include <memory>

#include "platform/qt/accessibility.h"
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

// "音声ファイル(.wav)" and "*.WAV;*.BIN" as one Qt name filter. The patterns stay as they are:
// the dialog matches names without regard to case, and a saving dialog puts the suffix of the
// chosen filter's first pattern into the typed name, which must be the plain suffix.
QString NameFilter(const QString& description, const QString& patterns) {
    QStringList parts;
    for (const QString& p : patterns.split(u';', Qt::SkipEmptyParts))
        parts << p.trimmed();
    return description + QStringLiteral(" (") + parts.join(u' ') + u')';
}

// Whether the part of `name` after its last "." holds a wildcard.
bool SuffixHasWildcard(const QString& name) {
    const QString suffix = name.mid(name.lastIndexOf(u'.') + 1);
    return suffix.contains(u'*') || suffix.contains(u'?') || suffix.contains(u'[');
}

// The file list's size, type and date columns in Japanese. Qt's file model writes them in the
// system's locale (C gives "16 bytes", "22 Dec 2026") and has no Japanese text for a folder's
// type; the program speaks Japanese whatever the locale.
class JapaneseColumns : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        switch (index.column()) {
            case 1:
                return files->isDir(source) ? QString()
                                            : japanese.formattedDataSize(files->size(source));
            case 2:
                if (files->isDir(source))
                    return QStringLiteral("フォルダー");
                return QIdentityProxyModel::data(index, role);
            default:
                return japanese.toString(files->lastModified(source), QLocale::ShortFormat);
        }
    }
};

// A saving dialog replaces the typed name's suffix with the chosen filter's; where that suffix
// would be a pattern's text ("*" of "*.*"), the name stays as it was typed.
void KeepNamesFree(QFileDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit)
        return;
    // The name before the last change and after it: the switch changes the text just before it
    // tells that a filter was selected.
    auto names = std::make_shared<std::pair<QString, QString>>(edit->text(), edit->text());
    QObject::connect(edit, &QLineEdit::textChanged, &dialog, [names](const QString& text) {
        *names = {names->second, text};
    });
    QObject::connect(&dialog, &QFileDialog::filterSelected, edit, [edit, names] {
        if (SuffixHasWildcard(edit->text()) && !SuffixHasWildcard(names->first))
            edit->setText(names->first);
    });
}

}  // namespace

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
    NameMessageIcon(box);
    box.setStandardButtons(BoxButtons(request.buttons));
    box.setDefaultButton(FirstButton(request.buttons));
    box.exec();
    return Answer(box.standardButton(box.clickedButton()), request.buttons);
}

std::optional<std::string> ShowFileDialog(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The list shows the descriptions alone, as the system's dialogs do.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setProxyModel(new JapaneseColumns(&dialog));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // the caller finds out whether the file opens
    dialog.setNameFilters(NameFiltersFromText(request.filter));
    dialog.setDefaultSuffix(ToQString(request.defaultExt));
    if (!request.initialPath.empty()) {
        const QFileInfo initial(ToQString(request.initialPath));
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
    KeepNamesFree(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toStdString();
}

std::optional<std::string> ShowFolderChooser(QWidget* parent, const std::string& initialFolder) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("folderChooser"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setProxyModel(new JapaneseColumns(&dialog));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!initialFolder.empty())
        dialog.setDirectory(ToQString(initialFolder));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toStdString();
}

std::optional<ColourRef> ShowColourChooser(QWidget* parent, ColourRef initial) {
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
