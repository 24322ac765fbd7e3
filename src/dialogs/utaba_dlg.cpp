#include "dialogs/utaba_dlg.h"

#include "dialogs/card_view_dlg.h"
#include "dialogs/main_dialog_commands.h"
#include "dialogs/main_dialog_settings.h"
#include "dialogs/song_controls.h"
#include "res/card_view_texts.h"
#include "res/messages.h"

namespace utaba {

using namespace res;

CUtabaDlg::CUtabaDlg() : CDialog(kMainDialog), state_(std::make_unique<CSongData>()) {}

CUtabaDlg::~CUtabaDlg() = default;

bool CUtabaDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The card view's entry comes first, so that the about entry stays the menu's last.
    Host().AppendSystemMenuItem(CardViewText(kCardViewEntry), kCardViewCommand);
    std::string about = LoadText(kMsgAboutEntry);
    if (!about.empty())
        Host().AppendSystemMenuItem(about, kAboutCommand);
    Host().SetWindowIcon(kAppIcon);
    RestoreSettings(*state_, *this);
    ShowPaletteSwatches();
    TellLoadedSound();
    return true;
}

void CUtabaDlg::OnCancel() {
    if (state_) {
        SaveSettings(*state_, *this);
        state_.reset();
    }
    CDialog::OnCancel();
}

void CUtabaDlg::OnCommand(int id) {
    if (!state_)
        return;
    switch (id) {
        case kIdLoad:
            LoadCommand(*state_, *this);
            ShowLoaded();
            break;
        case kIdWrite:
            if (const std::optional<std::string> written = WriteCommand(*state_, *this)) {
                if (CCardViewDlg* view = OpenCardView())
                    view->CardWritten(*written);
            }
            break;
        case kIdTempoFast:
        case kIdTempoNormal:
        case kIdTempoSlow:
        case kIdTempoOther:
            OnTempoChoice();
            break;
        case kIdJukebox:
            OnJukeboxSwitch();
            break;
        default:
            break;
    }
}

void CUtabaDlg::OnDropFiles(const std::vector<std::string>& paths) {
    if (!state_ || paths.size() != 1)
        return;
    LoadFile(*state_, *this, paths.front());
    ShowLoaded();
}

void CUtabaDlg::ShowLoaded() {
    ShowOtherSwatch();
    TellLoadedSound();
    if (CCardViewDlg* view = OpenCardView())
        view->SoundLoaded();
}

void CUtabaDlg::OnSelectionChange(int id) {
    if (state_ && id == kIdEyeColour) {
        SelectEyeColour(*this, kIdEyeColour, *state_);
        ShowOtherSwatch();
    }
}

void CUtabaDlg::OnSysCommand(int command) {
    if ((command & 0xFFF0) == kAboutCommand) {
        CAboutDlg about;
        about.DoModal(*this);
    } else if ((command & 0xFFF0) == kCardViewCommand && state_) {
        if (!view_)
            view_ = std::make_unique<CCardViewDlg>(*state_);
        Host().OpenModeless(*view_);
    }
}

CCardViewDlg* CUtabaDlg::OpenCardView() {
    return view_ && Host().IsOpen(*view_) ? view_.get() : nullptr;
}

void CUtabaDlg::OnTempoChoice() {
    Host().Enable(kIdTempoValue, Host().GetCheck(kIdTempoOther) == 1);
}

void CUtabaDlg::ShowPaletteSwatches() {
    for (int i = 0; i < kOtherColourEntry; ++i)
        Host().SetItemColour(kIdEyeColour, i, EyePalette[i].colour);
    ShowOtherSwatch();
}

void CUtabaDlg::ShowOtherSwatch() {
    if (Host().GetCurSel(kIdEyeColour) == kOtherColourEntry)
        Host().SetItemColour(kIdEyeColour, kOtherColourEntry, state_->eyeColour);
}

void CUtabaDlg::TellLoadedSound() {
    Host().SetDescription(kIdLoad, CardViewText(kCardSoundTip, {LoadedSoundText(*state_)}));
}

void CUtabaDlg::OnJukeboxSwitch() {
    state_->jukebox = Host().GetCheck(kIdJukebox) ? 1 : 0;
    Host().Enable(kIdSongCount, state_->jukebox == 1);
}

}  // namespace utaba
