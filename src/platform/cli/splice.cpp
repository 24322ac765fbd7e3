// utaba-card splice: the Write command's splice into STARTUP.BIN, with the number given and the
// questions answered by flags.
#include "commands/splice_command.h"
#include "platform/cli/card_tool.h"
#include "platform/cli/cli_ui.h"
#include "platform/cli/console.h"
#include "platform/cli/options.h"
#include "recognition/recognition_number.h"
#include "recognition/word_list.h"
#include "res/messages.h"
#include "toolkit/full_path.h"
#include "toolkit/kept_copies.h"
#include "toolkit/numbers.h"

namespace utaba::cli {
namespace {

using namespace res;

// The number of --number (a whole number, or the picker's message) or of --word (the last word
// of that text in the word list); nothing after the message or usage error, with `exit` set.
std::optional<int32_t> NumberGiven(const Options& options, int& exit) {
    if (options.Has("number")) {
        const std::string text = options.Value("number");
        std::optional<int32_t> number = ScanDecimal(text);
        if (!number || std::to_string(*number) != text) {
            Message(kMsgEnterInteger);
            return std::nullopt;
        }
        return number;
    }
    WordList list;
    list.wordFile =
        options.Has("words") ? FullPathOf(options.Value("words")) : BesideTool(kWordFileName);
    if (FileResult loaded = LoadRecognitionWords(list); !loaded) {
        CliCommandUi().Fail(kMsgWordFileFailed,
                            Cause{list.wordFile, loaded.reason, !options.Has("words")});
        exit = kExitFailed;
        return std::nullopt;
    }
    const std::string word = options.Value("word");
    std::optional<int32_t> number = NumberOfWord(list, word);
    if (!number)
        UsageError(options, "the word list " + list.wordFile + " has no word " + word);
    return number;
}

// The recognition number to splice: NumberGiven's, from 1 to 472 (else the picker's message).
std::optional<int32_t> NumberToSplice(const Options& options, int& exit) {
    exit = kExitUsage;
    std::optional<int32_t> number = NumberGiven(options, exit);
    if (number && !IsRecognitionNumber(*number)) {
        Message(kMsgEnterIntegerRange, std::to_string(kMinRecognitionNumber),
                std::to_string(kMaxRecognitionNumber));
        return std::nullopt;
    }
    return number;
}

// Where the program went, for standard output: the address that the dispatch names (the
// program's header), as inspect shows it.
std::string Describe(const SplicePlan& plan, int32_t number) {
    // Any placement other than Appended is in place; InPlaceNewHeader also gets the extra words
    // about the header.
    const char* how = plan.placement == Placement::Appended ? "appended at " : "in place at ";
    const char* header = plan.placement == Placement::InPlaceNewHeader ? " with a new header" : "";
    // plan.base lies just past the header, so the header's size is taken off to get the address
    // shown. The cast makes the subtraction signed.
    return "number " + std::to_string(number) + ": " + how +
           Hex(static_cast<int64_t>(plan.base) - kProgramHeaderSize) + header + ", room " +
           std::to_string(plan.room) + "\n";
}

}  // namespace

int Splice(const Options& options) {
    if (options.Positional().size() != 1)
        return UsageError(options, "give the card's STARTUP.BIN");
    const std::string path = FullPathOf(options.Positional()[0]);
    if (!IsNamed(path, kMainProgramName))
        return UsageError(options, "the robot's main program is a file named STARTUP.BIN");
    if (!options.Has("number") && !options.Has("word"))
        return UsageError(options, "give --number N or --word TEXT");
    if (options.Has("number") && options.Has("word"))
        return UsageError(options, "give --number N or --word TEXT, not both");
    if (options.Has("jukebox") && options.Has("program"))
        return UsageError(options, "give --jukebox or --program FILE, not both");
    if (options.Has("overwrite") && options.Has("append"))
        return UsageError(options, "give --overwrite or --append, not both");

    int exit = kExitOk;
    std::optional<int32_t> number = NumberToSplice(options, exit);
    if (!number)
        return exit;

    SpliceJob job;
    job.mainPath = path;
    job.programPath = options.Has("program") ? FullPathOf(options.Value("program"))
                                             : SongProgramBesideTool(options.Has("jukebox"));
    job.programIsMakers = !options.Has("program");
    job.keptCopiesFolder = BesideTool(kKeptCopiesFolder);
    CliCommandUi ui(*number, {options.Has("overwrite"), options.Has("append")});
    SongProgram program;
    const SpliceReport report = SpliceIntoMainProgram(job, program, ui);
    switch (report.status) {
        case SpliceStatus::Written:
            break;
        case SpliceStatus::Cancelled:
        case SpliceStatus::Unanswered:
            return kExitUnanswered;
        case SpliceStatus::Failed:
            return kExitFailed;
    }
    WriteOut(Describe(report.plan, report.number));
    return kExitOk;
}

}  // namespace utaba::cli
