// utaba-card restore: the copies that the commands keep of the files they replace, listed, and
// one of them put back.
#include <optional>
#include <vector>

#include "commands/restore_command.h"
#include "platform/cli/card_tool.h"
#include "platform/cli/cli_ui.h"
#include "platform/cli/console.h"
#include "platform/cli/options.h"
#include "res/messages.h"
#include "toolkit/file.h"
#include "toolkit/full_path.h"
#include "toolkit/kept_copies.h"
#include "toolkit/text.h"

namespace utaba::cli {

using namespace res;

namespace {

// The listing: one line a copy, newest first: when it was made (UTC), its size, the file it
// copies (its full path when known, else its name) and the copy's path. A copy (or its note)
// that cannot be read is listed too, with "-" for a size it lacks, and the file and the reason
// go to standard error.
// The kept copies of `path` (of every file when empty) in `folder`; nothing, with the folder
// and the reason on standard error, when the folder cannot be read.
std::optional<std::vector<KeptCopy>> CopiesIn(const std::string& folder, const std::string& path) {
    KeptCopyList list = ListKeptCopies(folder, path);
    if (!list.unreadable)
        return std::move(list.copies);
    WriteErr("utaba-card restore: " + OneLine(folder) + ": " + OneLine(*list.unreadable) + "\n");
    return std::nullopt;
}

int ListCopies(const std::string& path, const std::string& folder) {
    const std::optional<std::vector<KeptCopy>> copies = CopiesIn(folder, path);
    if (!copies)
        return kExitFailed;
    if (copies->empty()) {
        WriteErr("utaba-card restore: no kept copies " +
                 (path.empty() ? std::string() : "of " + OneLine(path) + " ") + "in " +
                 OneLine(folder) + "\n");
        return kExitOk;
    }
    std::string lines;
    int exit = kExitOk;
    for (const KeptCopy& copy : *copies) {
        lines += copy.time + "\t" +
                 (copy.size ? std::to_string(*copy.size) + " bytes" : std::string("-")) + "\t" +
                 OneLine(copy.madeOf.empty() ? copy.fileName : copy.madeOf) + "\t" +
                 OneLine(copy.path) + "\n";
        if (!copy.readError.empty()) {
            WriteErr("utaba-card restore: " + OneLine(copy.readError) + "\n");
            exit = kExitFailed;
        }
    }
    WriteOut(lines);
    return exit;
}

}  // namespace

int Restore(const Options& options) {
    if (options.Has("list") + options.Has("newest") + options.Has("from") > 1)
        return UsageError(options, "give only one of --list, --newest and --from COPY");
    // Without a file, --list lists the copies of every file.
    const size_t files = options.Positional().size();
    if (files > 1 || (files == 0 && !options.Has("list")))
        return UsageError(options, "give the file to put back (STARTUP.BIN, a record, ...)");
    const std::string path = files ? FullPathOf(options.Positional()[0]) : "";
    const std::string folder = BesideTool(kKeptCopiesFolder);

    if (!options.Has("from") && !options.Has("newest"))
        return ListCopies(path, folder);
    std::string from;
    if (options.Has("newest")) {
        const std::optional<std::vector<KeptCopy>> copies = CopiesIn(folder, path);
        if (!copies)
            return kExitFailed;
        if (copies->empty()) {
            WriteErr("utaba-card restore: no kept copies of " + OneLine(path) + " in " +
                     OneLine(folder) + "\n");
            return kExitFailed;
        }
        from = copies->front().path;
    } else {
        // A copy is named by its path, or by its name in the folder of kept copies.
        from = options.Value("from");
        from = FileNameOf(from) == from ? JoinPath(folder, from) : FullPathOf(from);
    }
    CliCommandUi ui;
    if (!RestoreKeptCopy({path, from, folder}, ui))
        return kExitFailed;
    WriteOut("restored " + OneLine(path) + " from " + OneLine(from) + "\n");
    return kExitOk;
}

}  // namespace utaba::cli
