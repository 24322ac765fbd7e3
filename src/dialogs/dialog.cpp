#include "dialogs/dialog.h"

#include <stdexcept>

#include "dialogs/guard.h"
#include "toolkit/numbers.h"

namespace utaba {

uint32_t DialogHost::GetInt(int id, bool isSigned) {
    return ParseEditNumber(GetText(id), isSigned).value_or(0);
}

void DialogHost::SetInt(int id, int32_t value) {
    SetText(id, FormatEditNumber(value));
}

void DialogHost::RunWithProgress(const std::string&, const ProgressStep& work) {
    work([](uint64_t, uint64_t) { return true; });
}

DialogHost& CDialog::Host() {
    if (!host_)
        throw std::logic_error("dialog " + std::to_string(templateId_) + " has no window");
    return *host_;
}

bool CDialog::InitDialog() {
    bool focusFirst = true;
    RunGuarded(Host(), [&] { focusFirst = OnInitDialog(); });
    return focusFirst;
}

void CDialog::Command(int id) {
    RunGuarded(Host(), [&] {
        if (id == IDOK) {
            OnOK();
        } else if (id == IDCANCEL) {
            OnCancel();
        } else {
            OnCommand(id);
        }
    });
}

void CDialog::SelectionChange(int id) {
    RunGuarded(Host(), [&] { OnSelectionChange(id); });
}

void CDialog::SystemCommand(int command) {
    RunGuarded(Host(), [&] { OnSysCommand(command); });
}

void CDialog::DropFiles(const std::vector<std::string>& paths) {
    RunGuarded(Host(), [&] { OnDropFiles(paths); });
}

int CDialog::ShowMessage(int id) {
    res::MessageStyle style = res::StyleOf(id);
    MessageRequest request{id, res::LoadText(id), style.buttons, style.icon};
    if (request.icon == res::Icon::None)
        request = {id, request.text, style.buttons, res::Icon::Warning};
    return Host().MessageBox(request);
}

int CDialog::ShowMessage(int id, const std::string& arg1, const std::string& arg2) {
    res::MessageStyle style = res::StyleOf(id);
    res::Icon icon = style.icon == res::Icon::None ? res::Icon::Warning : style.icon;
    return Host().MessageBox(
        {id, res::FormatText(res::LoadText(id), arg1, arg2), style.buttons, icon});
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

}  // namespace utaba
