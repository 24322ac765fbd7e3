#include "app/program_splice.h"

#include "app/settings_keys.h"
#include "app/song_data.h"
#include "program/splice.h"
#include "recognition/ninshiki_dlg.h"
#include "res/messages.h"
#include "toolkit/backup.h"
#include "toolkit/dialog.h"
#include "toolkit/file.h"
#include "toolkit/profile.h"
#include "toolkit/profile_text.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;

// Runs the picker from the remembered number (`stored`: its text in the settings file, empty
// when there is none); the chosen number, or nothing on cancel.
std::optional<int32_t> PickNumber(CSongData& state, CDialog& dialog, const std::string& stored) {
    const int32_t initial = stored.empty() ? kDefaultBinaryDispatch : ProfileValueToInt(stored);
    CNinshikiDlg picker(&state, initial);
    if (picker.DoModal(dialog) != IDOK)
        return std::nullopt;
    return picker.number;
}

// The program of the number that the user picks, in the main image at `path`, which stays open
// for reading while the picker runs. The number found is remembered. Nothing after message 113
// (the file cannot be opened) or 114 (no dispatch code for the number), or when the picker was
// cancelled. `buffer` keeps the bytes that the locator read.
std::optional<DispatchSite> LocatePickedProgram(CSongData& state, CDialog& dialog,
                                                const std::string& path, LocatorBuffer& buffer) {
    CFile file;
    if (!file.Open(path, CFile::Mode::Read)) {
        dialog.ShowMessage(kMsgBinaryReadFailed);
        return std::nullopt;
    }
    OpenedByteFile image(file);
    const uint32_t windowSize = ReadDispatchWindow(image, buffer);
    const std::string stored =
        GetProfileString(kKeyBinaryDispatch.section, kKeyBinaryDispatch.key, "", state.iniPath);
    std::optional<int32_t> number = PickNumber(state, dialog, stored);
    if (!number) {
        file.Close();
        return std::nullopt;
    }
    std::optional<DispatchSite> site = LocateDispatch(image, buffer, windowSize, *number);
    file.Close();
    if (!site) {
        dialog.ShowMessage(kMsgDispatchNotFound);
        return std::nullopt;
    }
    // The number is remembered; a settings file that holds it already is left alone.
    if (stored != std::to_string(*number))
        WriteProfileString(kKeyBinaryDispatch.section, kKeyBinaryDispatch.key,
                           std::to_string(*number), state.iniPath);
    return site;
}

// The user's answer to the splice's question: 112 (OK appends) or 111 (Yes overwrites, No
// appends). Numbers are shown in decimal, "-" in front of a negative one.
SpliceAnswer AskUser(CDialog& dialog, SpliceQuestion question, int32_t length, int32_t room) {
    if (question == SpliceQuestion::DoesNotFit) {
        int answer =
            dialog.ShowMessage(kMsgDoesNotFit, std::to_string(length), std::to_string(room));
        return answer == IDOK ? SpliceAnswer::Append : SpliceAnswer::Cancel;
    }
    switch (dialog.ShowMessage(kMsgOverwriteOrAppend)) {
        case IDYES:
            return SpliceAnswer::Overwrite;
        case IDNO:
            return SpliceAnswer::Append;
        default:
            return SpliceAnswer::Cancel;
    }
}

}  // namespace

std::string SongProgramPath(const CSongData& state) {
    return SongProgramPathIn(state.ExecutableFolder(), state.jukebox != 0);
}

void WriteSongProgram(CSongData& state, CDialog& dialog, const std::string& path) {
    if (!LoadSongProgram(SongProgramPath(state), state)) {
        dialog.ShowMessage(kMsgBinaryReadFailed);
        return;
    }
    // The bytes that the locator reads are the old bytes that a failed write puts back.
    LocatorBuffer buffer;
    std::optional<DispatchSite> site = LocatePickedProgram(state, dialog, path, buffer);
    if (!site)
        return;
    // Open for reading too: the kept copy and the bytes that a failed write puts back are read
    // through the same exclusive handle.
    CFile file;
    if (!file.Open(path, CFile::Mode::Update)) {
        dialog.ShowMessage(kMsgProgramOpenFailed);
        return;
    }
    OpenedByteFile main(file);
    const SpliceOutcome outcome = SpliceSongProgram(
        main, state, *site,
        [&](SpliceQuestion q, int32_t length, int32_t room) {
            return AskUser(dialog, q, length, room);
        },
        [&] { KeepBackupCopy(file, path, state.BesideExecutable(kBackupFolder)); }, nullptr,
        KnownBytes{buffer.HeldOffset(), buffer.Held()});
    if (outcome == SpliceOutcome::TableFull)
        dialog.ShowMessage(kMsgRelocOverflow);
    file.Close();
    if (outcome == SpliceOutcome::Written)
        dialog.ShowMessage(kMsgProgramWritten);
}

}  // namespace utaba
