#include "commands/splice_command.h"

#include "commands/command_ui.h"
#include "commands/settings_keys.h"
#include "program/song_program.h"
#include "res/messages.h"
#include "toolkit/kept_copies.h"
#include "toolkit/read_back.h"
#include "toolkit/settings_store_text.h"

namespace utaba {
namespace {

using namespace res;

// The number remembered in `iniPath` as its text ("" when there is none or no file).
std::string StoredNumber(const std::string& iniPath) {
    if (iniPath.empty())
        return "";
    return ReadSetting(kKeyBinaryDispatch, iniPath, "");
}

// Why the main image was not written (or its writes were taken back), for a writer's result that
// is the program-write failure.
std::optional<std::string> WriteRefusal(SpliceWriteResult result) {
    switch (result) {
        case SpliceWriteResult::OutOfReach:
            return "the program would start 2 GiB or more into the file, beyond what the "
                   "dispatch operand can name; nothing was written";
        case SpliceWriteResult::ShadowOutOfReach:
            return "the program is written over the old one by way of a copy at the file's "
                   "end, which would start 2 GiB or more into the file, beyond what the "
                   "dispatch operand can name; nothing was written";
        case SpliceWriteResult::CoversDispatch:
            return "the old program's room holds the word's own dispatch code, which the "
                   "program would write over; nothing was written";
        case SpliceWriteResult::NotKept:
            return std::string(kNotKeptReason);
        default:
            return std::nullopt;
    }
}

}  // namespace

bool SpliceSession::Open(CommandUi& ui) {
    if (FileResult opened = reading_.Open(job_.mainPath, CFile::Mode::Read); !opened) {
        ui.Fail(kMsgBinaryReadFailed, Cause{job_.mainPath, opened.reason, false});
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
    std::optional<int32_t> number = ui.ChooseRecognitionNumber(initial);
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
    if (FileResult opened = file.Open(job_.mainPath, CFile::Mode::Update); !opened) {
        ui.Fail(kMsgProgramOpenFailed, Cause{job_.mainPath, opened.reason, false});
        return;
    }
    bool unanswered = false;
    auto decide = [&](SpliceQuestion question, int32_t length, int32_t room) {
        std::optional<SpliceAnswer> answer = ui.AskWhereToSplice(question, length, room);
        unanswered = !answer;
        return answer.value_or(SpliceAnswer::Cancel);
    };
    auto keepCopy = [&] {
        if (job_.keptCopiesFolder.empty())
            return;
        report.copyKept = KeepCopy(file, job_.mainPath, job_.keptCopiesFolder).has_value();
        if (!report.copyKept)
            ui.Warn(NoCopyKept(job_.mainPath, job_.keptCopiesFolder));
    };
    OpenedByteFile main(file);
    const SpliceWriteResult written =
        SpliceSongProgram(main, program, *site_, decide, keepCopy, &report.plan,
                          KnownBytes{buffer_.HeldOffset(), buffer_.Held()});
    // Closed first: a close that fails is that error, whatever came before it.
    file.Close();
    if (written == SpliceWriteResult::TableFull)
        ui.Fail(kMsgRelocOverflow,
                Cause{job_.programPath, "the song program has too many addresses to move", false});
    if (std::optional<std::string> reason = WriteRefusal(written))
        ui.Fail(kMsgProgramOpenFailed, Cause{job_.mainPath, *reason, false});
    switch (written) {
        case SpliceWriteResult::Written:
            report.status = SpliceStatus::Written;
            ui.Say(kMsgProgramWritten);
            return;
        case SpliceWriteResult::Cancelled:
            report.status = unanswered ? SpliceStatus::Unanswered : SpliceStatus::Cancelled;
            return;
        case SpliceWriteResult::TableFull:
        case SpliceWriteResult::OutOfReach:
        case SpliceWriteResult::ShadowOutOfReach:
        case SpliceWriteResult::CoversDispatch:
        case SpliceWriteResult::NotKept:
            report.status = SpliceStatus::Failed;
            return;
    }
}

SpliceReport SpliceIntoMainProgram(const SpliceJob& job, SongProgram& program, CommandUi& ui) {
    SpliceReport report;
    SongProgramProblem problem = SongProgramProblem::None;
    if (FileResult loaded = LoadSongProgram(job.programPath, program, &problem); !loaded) {
        ui.Fail(kMsgBinaryReadFailed,
                Cause{job.programPath, loaded.reason,
                      job.programIsMakers && problem != SongProgramProblem::TooLong});
        return report;
    }
    SpliceSession session(job);
    if (!session.Open(ui) || !session.Locate(ui, report))
        return report;
    session.Splice(program, ui, report);
    return report;
}

}  // namespace utaba
