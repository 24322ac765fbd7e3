// `Utaba --install-desktop-entry`: a portable folder registers itself with the desktop where it
// is, so the application menu starts this copy even after the folder has moved (run it again
// there).
#pragma once

#include <QString>
#include <optional>

namespace utaba::qt {

// The user's applications folder: $XDG_DATA_HOME/applications, or ~/.local/share/applications
// when XDG_DATA_HOME is unset, empty or not an absolute path (as the XDG base directory rules
// say). Empty when neither that nor HOME is known.
QString UserApplicationsFolder();

// `path` as one argument of a desktop entry's Exec key, escaped for the key's value: quoted when
// it holds a reserved character, with `"`, `` ` ``, `$` and `\` escaped inside the quotes, "%"
// doubled, and every backslash escaped once more for the value.
QString DesktopExecArgument(const QString& path);

// Writes utaba.desktop into UserApplicationsFolder(), starting `executable`, and the icon into the
// user's icon theme beside it ($XDG_DATA_HOME/icons/hicolor). Replaces an earlier entry. Returns
// the entry's path, or nothing with the reason in `error`.
std::optional<QString> InstallDesktopEntry(const QString& executable, QString* error);

// The command line's part: when `argv` asks for --install-desktop-entry, installs the entry for
// the running executable, says what it did (standard output) or why not (standard error), and
// gives the exit status (0 or 1); nothing when the option is not there.
std::optional<int> RunDesktopEntryOption(int argc, char** argv);

}  // namespace utaba::qt
