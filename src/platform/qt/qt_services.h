// The modal services of the toolkit on Qt: message boxes, file dialogs and the colour chooser.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "dialogs/dialog.h"

class QWidget;

namespace utaba::qt {

// Shows `request` over `parent` with the application's name as caption; returns IDOK, IDCANCEL,
// IDYES or IDNO. A box whose icon is None shows the warning icon with OK or OK/Cancel and the
// question icon with Yes/No or Yes/No/Cancel. The text is always plain text.
int ShowMessageBox(QWidget* parent, const MessageRequest& request);

// Shows an open or save dialog as `request` describes it (see FileDialogRequest); the chosen
// file's full path, or nothing when the user cancelled. Never asks before overwriting and never
// checks that the file exists.
std::optional<std::string> ShowFileDialog(QWidget* parent, const FileDialogRequest& request);

// Shows a folder chooser (folders only) opened on `initialFolder`; the chosen folder's full
// path, or nothing when the user cancelled.
std::optional<std::string> ShowFolderChooser(QWidget* parent, const std::string& initialFolder);

// Shows the colour chooser starting at `initial`; the chosen colour, or nothing on cancel.
// Its custom colours stay for the run (see KeepQtSettingsOffDisk).
std::optional<ColourRef> ShowColourChooser(QWidget* parent, ColourRef initial);

// The name filters of a filter text "desc|pattern|desc|pattern|": one "desc (patterns)" per
// pair with its ";"-separated patterns. Qt's file dialog matches them without regard to case, as
// the system's file dialogs do. An unpaired last description is dropped.
QStringList NameFiltersFromText(const std::string& filter);

}  // namespace utaba::qt
