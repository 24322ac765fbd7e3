#include "commands/splice_command.h"

#include "commands/command_ui.h"
#include "commands/settings_keys.h"
#include "program/song_program.h"
#include "res/messages.h"
#include "toolkit/backup.h"
#include "toolkit/failure_reason.h"
#include "toolkit/profile_text.h"
#include "toolkit/read_back.h"

namespace utaba {
namespace {

using namespace res;

// The number remembered in `iniPath` as its text ("" when there is none or no file).
std::string StoredNumber(const std::string& iniPath) {
    if (iniPath.empty())
        return "";
    return ReadSetting(kKeyBinaryDispatch, iniPath, "");
}

// Why the main image was not written (or its writes were taken back), for an outcome that is
// the program-write failure.
std::optional<std::string> WriteRefusal(SpliceOutcome outcome) {
    switch (outcome) {
        case SpliceOutcome::OutOfReach:
            return "the program would start 2 GiB or more into the file, beyond what the "
                   "dispatch operand can name; nothing was written";
        case SpliceOutcome::ShadowOutOfReach:
            return "the program is written over the old one by way of a copy at the file's "
                   "end, which would start 2 GiB or more into the file, beyond what the "
                   "dispatch operand can name; nothing was written";
        case SpliceOutcome::CoversDispatch:
            return "the old program's room holds the word's own dispatch code, which the "
                   "program would write over; nothing was written";
        case SpliceOutcome::NotKept:
            return std::string(kNotKeptReason);
        default:
            return std::nullopt;
    }
}

}  // namespace

bool SpliceSession::Open(CommandUi& ui) {
    ClearFailureReason();
    if (!reading_.Open(job_.mainPath, CFile::Mode::Read)) {
        ui.Fail(kMsgBinaryReadFailed, CauseOf(job_.mainPath));
        return false;
    }
    OpenedByteFile image(reading_);
    windowSize_ = ReadDispatchWindow(image, buffer_);
    return true;
}

bool SpliceSession::Locate(CommandUi& ui, SpliceReport& report) {
    const std::string stored = StoredNumber(job_.rememberIn);
    const int32_t initial =
        ProfileValueToInt(stored.empty() ? kKeyBinaryDispatch.defaultText : stored);
    std::optional<int32_t> number = ui.ChooseNumber(initial);
    if (!number) {
        reading_.Close();
        report.status = SpliceStatus::Cancelled;
        return false;
    }
    report.number = *number;
    OpenedByteFile image(reading_);
    site_ = LocateDispatch(image, buffer_, windowSize_, *number);
    reading_.Close();
    if (!site_) {
        ui.Fail(kMsgDispatchNotFound,
                Cause{job_.mainPath,
                      "no dispatch code for recognition number " + std::to_string(*number), false});
        return false;
    }
    // A settings file that holds the number already is left alone.
    if (!job_.rememberIn.empty() && stored != std::to_string(*number))
        WriteSetting(kKeyBinaryDispatch, std::to_string(*number), job_.rememberIn);
    return true;
}

void SpliceSession::Splice(SongProgram& program, CommandUi& ui, SpliceReport& report) {
    if (!site_)
        return;  // nothing was located: Locate said why
    // Open for reading too: the kept copy and the bytes that a failed write puts back are read
    // through the same exclusive handle.
    CFile file;
    ClearFailureReason();
    if (!file.Open(job_.mainPath, CFile::Mode::Update)) {
        ui.Fail(kMsgProgramOpenFailed, CauseOf(job_.mainPath));
        return;
    }
    bool unanswered = false;
    auto decide = [&](SpliceQuestion question, int32_t length, int32_t room) {
        std::optional<SpliceAnswer> answer = ui.Ask(question, length, room);
        unanswered = !answer;
        return answer.value_or(SpliceAnswer::Cancel);
    };
    auto keepCopy = [&] {
        if (job_.backupFolder.empty())
            return;
        report.copyKept = KeepBackupCopy(file, job_.mainPath, job_.backupFolder).has_value();
        if (!report.copyKept)
            ui.Warn("no copy of " + job_.mainPath + " was kept in " + job_.backupFolder);
    };
    OpenedByteFile main(file);
    const SpliceOutcome outcome =
        SpliceSongProgram(main, program, *site_, decide, keepCopy, &report.plan,
                          KnownBytes{buffer_.HeldOffset(), buffer_.Held()});
    // Closed first: a close that fails is that error, whatever came before it.
    file.Close();
    if (outcome == SpliceOutcome::TableFull)
        ui.Fail(kMsgRelocOverflow,
                Cause{job_.programPath, "the song program has too many addresses to move", false});
    if (std::optional<std::string> reason = WriteRefusal(outcome))
        ui.Fail(kMsgProgramOpenFailed, Cause{job_.mainPath, *reason, false});
    switch (outcome) {
        case SpliceOutcome::Written:
            report.status = SpliceStatus::Written;
            ui.Say(kMsgProgramWritten);
            return;
        case SpliceOutcome::Cancelled:
            report.status = unanswered ? SpliceStatus::Unanswered : SpliceStatus::Cancelled;
            return;
        case SpliceOutcome::TableFull:
        case SpliceOutcome::OutOfReach:
        case SpliceOutcome::ShadowOutOfReach:
        case SpliceOutcome::CoversDispatch:
        case SpliceOutcome::NotKept:
            report.status = SpliceStatus::Failed;
            return;
    }
}

SpliceReport SpliceIntoMainProgram(const SpliceJob& job, SongProgram& program, CommandUi& ui) {
    SpliceReport report;
    ClearFailureReason();
    SongProgramProblem problem = SongProgramProblem::None;
    if (!LoadSongProgram(job.programPath, program, &problem)) {
        Cause cause = problem == SongProgramProblem::TooLong
                          ? Cause{job.programPath,
                                  "the song program is longer than " +
                                      std::to_string(kProgramCapacity) + " bytes",
                                  false}
                          : CauseOf(job.programPath, "empty");
        cause.makerFile = job.programIsMakers && problem != SongProgramProblem::TooLong;
        ui.Fail(kMsgBinaryReadFailed, cause);
        return report;
    }
    SpliceSession session(job);
    if (!session.Open(ui) || !session.Locate(ui, report))
        return report;
    session.Splice(program, ui, report);
    return report;
}

}  // namespace utaba
