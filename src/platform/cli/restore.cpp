// utaba-card restore: the copies of a card's STARTUP.BIN that every splice keeps, listed, and
// one of them put back.
#include "platform/cli/card_tool.h"
#include "platform/cli/console.h"
#include "platform/cli/options.h"
#include "program/splice.h"
#include "res/messages.h"
#include "toolkit/atomic_file.h"
#include "toolkit/backup.h"
#include "toolkit/file.h"
#include "toolkit/full_path.h"
#include "toolkit/text.h"

namespace utaba::cli {
namespace {

using namespace res;

const std::string kCommand = "restore";

// The whole content of `path`; nothing when it cannot be opened. A failed read throws.
std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::Mode::Read))
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(file.SeekToEnd()));
    file.Seek(0);
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    file.Close();
    return bytes;
}

}  // namespace

int Restore(const std::vector<std::string>& args) {
    if (PrintedHelp(kCommand, args))
        return kExitOk;
    static constexpr FlagRule rules[] = {{"list", false}, {"from", true}};
    std::optional<Options> options = Options::Parse(kCommand, args, rules);
    if (!options)
        return kExitUsage;
    if (options->Positional().size() != 1)
        return UsageError(kCommand, "give the card's STARTUP.BIN");
    if (options->Has("list") && options->Has("from"))
        return UsageError(kCommand, "give either --list or --from COPY");
    const std::string path = FullPathOf(options->Positional()[0]);
    const std::string folder = BesideTool(kBackupFolder);

    if (!options->Has("from")) {
        for (const BackupCopy& copy : ListBackupCopies(folder, path))
            WriteOut(copy.time + "\t" + OneLine(copy.path) + "\n");
        return kExitOk;
    }
    // A copy is named by its path, or by its name in the folder of kept copies.
    std::string from = options->Value("from");
    from = FileNameOf(from) == from ? folder + kPathSeparator + from : FullPathOf(from);
    std::optional<std::vector<uint8_t>> bytes = ReadWhole(from);
    if (!bytes) {
        Message(kMsgFileErrorBase + static_cast<int>(FileErrorKind::FileNotFound), from);
        return kExitFailed;
    }
    // The file that is replaced is kept too, so that a restore can be undone.
    KeepBackupCopy(path, folder);
    if (!ReplaceFileContents(path, *bytes)) {
        Message(kMsgProgramOpenFailed);
        return kExitFailed;
    }
    WriteOut("restored " + OneLine(path) + " from " + OneLine(from) + "\n");
    return kExitOk;
}

}  // namespace utaba::cli
