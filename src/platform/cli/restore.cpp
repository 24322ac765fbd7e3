// utaba-card restore: the copies that the commands keep of the files they replace, listed, and
// one of them put back.
#include "commands/restore_command.h"
#include "platform/cli/card_tool.h"
#include "platform/cli/cli_ui.h"
#include "platform/cli/console.h"
#include "platform/cli/options.h"
#include "program/splice.h"
#include "res/messages.h"
#include "toolkit/file.h"
#include "toolkit/full_path.h"
#include "toolkit/text.h"

namespace utaba::cli {

using namespace res;

int Restore(const Options& options) {
    if (options.Has("list") && options.Has("from"))
        return UsageError(options, "give --list or --from COPY, not both");
    // Without a file, --list lists the copies of every file.
    const size_t files = options.Positional().size();
    if (files > 1 || (files == 0 && !options.Has("list")))
        return UsageError(options, "give the file to put back (STARTUP.BIN, a record, ...)");
    const std::string path = files ? FullPathOf(options.Positional()[0]) : "";
    const std::string folder = BesideTool(kBackupFolder);

    if (!options.Has("from")) {
        const KeptCopyList list = ListKeptCopies(folder, path);
        if (list.unreadable) {
            WriteErr("utaba-card restore: " + OneLine(folder) + ": " + OneLine(*list.unreadable) +
                     "\n");
            return kExitFailed;
        }
        if (list.copies.empty()) {
            WriteErr("utaba-card restore: no kept copies " +
                     (path.empty() ? std::string() : "of " + OneLine(path) + " ") + "in " +
                     OneLine(folder) + "\n");
            return kExitOk;
        }
        std::string lines;
        for (const BackupCopy& copy : list.copies)
            lines += copy.time + "\t" + (path.empty() ? copy.fileName + "\t" : "") +
                     OneLine(copy.path) + "\n";
        WriteOut(lines);
        return kExitOk;
    }
    // A copy is named by its path, or by its name in the folder of kept copies.
    std::string from = options.Value("from");
    from = FileNameOf(from) == from ? JoinPath(folder, from) : FullPathOf(from);
    CliCommandUi ui;
    if (!RestoreKeptCopy({path, from, folder}, ui))
        return kExitFailed;
    WriteOut("restored " + OneLine(path) + " from " + OneLine(from) + "\n");
    return kExitOk;
}

}  // namespace utaba::cli
