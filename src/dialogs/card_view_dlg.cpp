#include "dialogs/card_view_dlg.h"

#include <cstdio>

#include "commands/card_facts.h"
#include "commands/restore_command.h"
#include "commands/settings_keys.h"
#include "dialogs/dialog_ui.h"
#include "dialogs/song_data.h"
#include "res/card_view_texts.h"
#include "res/messages.h"
#include "songdata/card_files.h"
#include "songdata/song_settings.h"
#include "toolkit/app_paths.h"
#include "toolkit/file.h"
#include "toolkit/full_path.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

using namespace res;

std::string HexText(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The eye colour by its palette name, or by its value for a colour the palette does not have.
std::string EyeColourText(ColourRef colour) {
    const int entry = PaletteEntryOf(colour);
    std::string name(EyePalette[entry].name);
    if (entry != kOtherColourEntry)
        return name;
    std::string value = FormatText(LoadText(kTextColourValue), std::to_string(colour & 0xFF),
                                   std::to_string((colour >> 8) & 0xFF));
    if (const size_t at = value.find("%3"); at != std::string::npos)
        value.replace(at, 2, std::to_string((colour >> 16) & 0xFF));
    return name + "（" + value + "）";
}

std::string NamesOf(const std::vector<int>& numbers) {
    std::string out;
    for (int n : numbers)
        out += (out.empty() ? "" : ", ") + JukeboxRecordName(n);
    return out;
}

void AddRecordRows(const RecordFacts& r, std::vector<CardRow>& rows) {
    if (r.readError) {
        rows.push_back({CardViewText(kCardRecordUnreadable, {r.name}), r.path});
        return;
    }
    if (!r.settings) {
        rows.push_back({CardViewText(kCardRecordTooShort, {r.name}), r.path});
        return;
    }
    const SongSettings& s = *r.settings;
    rows.push_back(
        {CardViewText(kCardRecord,
                      {r.name, std::to_string(s.introLength), std::to_string(s.songLength),
                       std::to_string(s.outroLength), std::to_string(TempoOnReading(s.tempo)),
                       EyeColourText(s.EyeColour())}),
         r.path});
    const SoundFacts& sound = r.sound;
    const std::string soundPath = JoinPath(FolderOf(r.path), sound.name);
    CardText kind = kCardSound;
    if (!sound.present)
        kind = kCardSoundMissing;
    else if (sound.readError)
        kind = kCardSoundUnreadable;
    else if (!sound.length)
        kind = kCardSoundNoLength;
    rows.push_back(
        {CardViewText(kind, {sound.name, sound.length ? SecondsText(*sound.length) : ""}),
         sound.present ? soundPath : std::string()});
    if (sound.present && !sound.readError && !sound.riffWave)
        rows.push_back({CardViewText(kCardNotRiffWave, {sound.name}), soundPath});
    if (r.lengthDiffers())
        rows.push_back({CardViewText(kCardLengthDiffers,
                                     {std::to_string(s.songLength), std::to_string(*sound.length)}),
                        r.path});
}

void AddCountRows(const CardFacts& card, const std::string& folder, std::vector<CardRow>& rows) {
    const std::string path = JoinPath(folder, kSongCountName);
    if (!card.count) {
        if (!card.jukeboxNumbers.empty() && card.records.size() > 1) {
            rows.push_back({CardViewText(kCardCountMissing, {kSongCountName}), ""});
            rows.push_back(
                {CardViewText(kCardWithoutCount, {NamesOf(card.jukeboxNumbers), kSongCountName}),
                 ""});
        }
        return;
    }
    const CountFacts& c = *card.count;
    if (c.readError || !c.value)
        rows.push_back({CardViewText(kCardCountUnreadable, {kSongCountName}), path});
    else
        rows.push_back({CardViewText(c.valid ? kCardCount : kCardCountInvalid,
                                     {kSongCountName, std::to_string(*c.value)}),
                        path});
    if (!c.missing.empty())
        rows.push_back({CardViewText(kCardMissingRecords, {NamesOf(c.missing)}), path});
    if (!c.surplus.empty())
        rows.push_back({CardViewText(kCardBeyondCount, {NamesOf(c.surplus)}), path});
}

void AddStartupRows(const CardFacts& card, std::vector<CardRow>& rows) {
    if (!card.startup)
        return;
    const StartupFacts& s = *card.startup;
    const std::string name = FileNameOf(s.path);
    if (s.readError) {
        rows.push_back({CardViewText(kCardStartupUnreadable, {name}), s.path});
        return;
    }
    rows.push_back({CardViewText(kCardStartup, {name, std::to_string(s.length),
                                                std::to_string(s.dispatch.size())}),
                    s.path});
    if (card.wordsMissing)
        rows.push_back({CardViewText(kCardWordsMissing), s.path});
    for (const DispatchFacts& d : s.dispatch) {
        const std::string word = d.word.value_or(CardViewText(kCardNoWord));
        const std::string room =
            CardViewText(d.site.roomMeasured ? kCardRoomMeasured : kCardRoomHeader);
        rows.push_back({CardViewText(d.songProgram ? kCardDispatchSong : kCardDispatch,
                                     {std::to_string(d.number), word, HexText(d.site.operandOffset),
                                      HexText(d.site.oldAddress), std::to_string(d.site.oldRoom),
                                      room, d.songProgram.value_or("")}),
                        s.path});
    }
}

}  // namespace

std::string SecondsText(uint64_t tenths) {
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::vector<CardRow> CardRows(const CardFacts& card, const std::string& folder) {
    std::vector<CardRow> rows;
    if (card.pathProblem && card.pathProblem->kind == FileErrorKind::FileNotFound)
        return {{CardViewText(kCardNoFolder, {folder}), ""}};
    if (card.pathProblem || card.folderError)
        return {{CardViewText(kCardFolderUnreadable, {folder}), ""}};
    for (const RecordFacts& r : card.records)
        AddRecordRows(r, rows);
    AddCountRows(card, folder, rows);
    AddStartupRows(card, rows);
    for (const HalfWrittenFacts& h : card.halfWritten)
        rows.push_back({CardViewText(kCardHalfWritten, {h.name}), ""});
    if (rows.empty())
        rows.push_back({CardViewText(kCardEmpty), ""});
    return rows;
}

std::string LoadedSoundText(const CSongData& state) {
    if (state.soundPath.empty())
        return CardViewText(kCardNoSoundLoaded);
    const std::string name = FileNameOf(state.soundPath);
    return state.soundLength
               ? CardViewText(kCardSoundLoaded, {name, SecondsText(*state.soundLength)})
               : CardViewText(kCardSoundLoadedNoLength, {name});
}

bool CCardViewDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    DialogHost& host = Host();
    host.SetText(res::kIdCardSound, LoadedSoundText(state_));
    const std::string record =
        state_.dataPath.empty() ? ReadSetting(kKeyDataPath, state_.iniPath) : state_.dataPath;
    host.SetText(res::kIdCardFolder, record.empty() ? std::string() : FolderOf(record));
    chosenFile_.clear();  // a view opened again starts afresh
    ShowCard();
    followed_ = folder_;
    return true;
}

void CCardViewDlg::CardWritten(const std::string& path) {
    if (folder_ == followed_) {
        const std::string written = FolderOf(path);
        followed_ = written.empty() ? std::string() : FullPathOf(written);
        folder_ = followed_;
        Host().SetText(res::kIdCardFolder, folder_);
    }
    ShowFolder();
}

void CCardViewDlg::SoundLoaded() {
    Host().SetText(res::kIdCardSound, LoadedSoundText(state_));
}

void CCardViewDlg::OnOK() {
    ShowCard();
}

void CCardViewDlg::OnCommand(int id) {
    if (id == res::kIdCardBrowse)
        Browse();
    else if (id == res::kIdCardRestore)
        Restore();
}

void CCardViewDlg::OnSelectionChange(int id) {
    DialogHost& host = Host();
    if (id == res::kIdCardContents) {
        const int index = host.GetCurSel(id);
        if (index < 0 || static_cast<size_t>(index) >= rows_.size())
            return;
        if (rows_[static_cast<size_t>(index)].file != chosenFile_) {
            chosenFile_ = rows_[static_cast<size_t>(index)].file;
            ShowCopies();
        }
    } else if (id == res::kIdCardCopies) {
        const int index = host.GetCurSel(id);
        host.Enable(res::kIdCardRestore, index >= 0 && static_cast<size_t>(index) < copies_.size());
    }
}

std::string CCardViewDlg::KeptCopiesFolder() const {
    return state_.BesideExecutable(kKeptCopiesFolder);
}

void CCardViewDlg::ShowCard() {
    const std::string typed = Host().GetText(res::kIdCardFolder);
    folder_ = typed.empty() ? std::string() : FullPathOf(typed);
    ShowFolder();
}

void CCardViewDlg::ShowFolder() {
    DialogHost& host = Host();
    if (folder_.empty()) {
        rows_ = {{CardViewText(kCardNoFolderChosen), ""}};
    } else {
        InspectJob job;
        job.path = folder_;
        job.programFolder = ExecutableFolder();
        job.wordFile = state_.wordList.wordFile;
        rows_ = CardRows(InspectCard(job), folder_);
    }
    host.ResetContent(res::kIdCardContents);
    int chosen = -1;
    for (const CardRow& row : rows_) {
        const int index = host.AddString(res::kIdCardContents, row.text);
        if (chosen < 0 && !chosenFile_.empty() && row.file == chosenFile_)
            chosen = index;
    }
    if (chosen >= 0)
        host.SetCurSel(res::kIdCardContents, chosen);
    else
        chosenFile_.clear();
    ShowCopies();
}

void CCardViewDlg::ShowCopies() {
    DialogHost& host = Host();
    host.ResetContent(res::kIdCardCopies);
    host.Enable(res::kIdCardRestore, false);
    copies_.clear();
    if (chosenFile_.empty()) {
        host.AddString(res::kIdCardCopies, CardViewText(kCardNoFileChosen));
        return;
    }
    copies_ = ListKeptCopies(KeptCopiesFolder(), chosenFile_).copies;
    for (const KeptCopy& copy : copies_)
        host.AddString(res::kIdCardCopies,
                       CardViewText(kCardCopy, {copy.time, std::to_string(copy.size.value_or(0))}));
    if (copies_.empty())
        host.AddString(res::kIdCardCopies, CardViewText(kCardNoCopies, {FileNameOf(chosenFile_)}));
}

void CCardViewDlg::Browse() {
    const std::string typed = Host().GetText(res::kIdCardFolder);
    const std::optional<std::string> chosen =
        Host().ChooseFolder(typed.empty() ? ExecutableFolder() : typed);
    if (!chosen)
        return;
    Host().SetText(res::kIdCardFolder, *chosen);
    chosenFile_.clear();
    ShowCard();
}

void CCardViewDlg::Restore() {
    const int index = Host().GetCurSel(res::kIdCardCopies);
    if (index < 0 || static_cast<size_t>(index) >= copies_.size() || chosenFile_.empty())
        return;
    const KeptCopy copy = copies_[static_cast<size_t>(index)];
    const std::string name = FileNameOf(chosenFile_);
    if (ShowMessage(kTextRestoreQuestion, name, copy.time) != IDYES)
        return;
    DialogCommandUi ui(*this, state_.wordList);
    if (RestoreKeptCopy({chosenFile_, copy.path, KeptCopiesFolder()}, ui))
        ShowMessage(kTextRestoreDone, name);
    ShowCard();
    // 元に戻す is disabled again until a copy is chosen: the focus goes back to the row of the
    // file, which is still chosen, rather than nowhere.
    Host().FocusAndSelectAll(res::kIdCardContents);
}

}  // namespace utaba
