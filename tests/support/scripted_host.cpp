/*
 * Stands in for the window system: a dialog's controls are plain records built from its template.
 * A user action such as Click or Choose changes the record first and then calls the dialog, whose
 * handlers read and write the same records through the host. Questions to the user are noted in a
 * Script and answered from its queues, and nested dialogs share that Script, so one queue serves
 * them all in the order of asking. Open has to come before the user actions. A question without a
 * queued answer throws, which ends the test at that point where a real window would wait.
 */
#include "support/scripted_host.h"

#include <stdexcept>

namespace utaba::testing {

using res::ControlKind;

// Queues an action that RunModal runs once the picker is open. `look` comes before the typing, so
// it sees the picker as its own initialisation left it.
void Script::Pick(int number, std::function<void(ScriptedHost& picker)> look) {
    dialogs.push_back([number, look = std::move(look)](ScriptedHost& picker, CDialog&) {
        if (look)
            look(picker);
        picker.Type(res::kIdRecognitionNumber, std::to_string(number));
        picker.Click(res::kIdOk);
    });
}

std::vector<int> Script::MessageIds() const {
    std::vector<int> ids;
    for (const MessageRequest& m : messages)
        ids.push_back(m.textId);
    return ids;
}

// Empties what was recorded but leaves the queued answers, so a test can check a later step by
// itself without queuing again.
void Script::ClearRecord() {
    messages.clear();
    fileRequests.clear();
    colourRequests.clear();
    dialogsRun.clear();
}

ScriptedHost::ScriptedHost(int templateId, std::shared_ptr<Script> script)
    : template_(res::FindTemplate(templateId)),
      script_(script ? std::move(script) : std::make_shared<Script>()) {
    for (const res::ControlTemplate& c : template_.controls) {
        // Controls without an id cannot be addressed, so they get no record here.
        if (c.id == res::kNoId)
            continue;
        Control control;
        // Points into template_.controls itself, not at a copy: Click subtracts the start of that
        // array to find the control's position.
        control.def = &c;
        control.text = std::string(c.text);
        control.enabled = !(c.style & res::kDisabled);
        controls_[c.id] = control;
    }
}

ScriptedHost::~ScriptedHost() = default;

void ScriptedHost::Open(CDialog& dialog) {
    if (dialog.TemplateId() != template_.id) {
        throw std::logic_error("dialog " + std::to_string(dialog.TemplateId()) +
                               " opened on template " + std::to_string(template_.id));
    }
    dialog_ = &dialog;
    // Attached before InitDialog, because the dialog fills its controls through the host.
    dialog.Attach(this);
    // A focus that InitDialog has set itself, or a false return from it, is left alone.
    if (dialog.InitDialog() && focus_ == 0) {
        // The focus goes to the first control in creation order that can take it.
        for (const res::ControlTemplate& c : template_.controls) {
            // The id is tested first, since controls_[] below would otherwise create a record for
            // kNoId.
            if (c.id == res::kNoId || !(c.style & res::kTabStop) || (c.style & res::kHidden))
                continue;
            // Asks the live record, not the template's style, so that enabling or disabling done
            // in InitDialog counts.
            if (!controls_[c.id].enabled)
                continue;
            focus_ = c.id;
            break;
        }
    }
}

// Looks the id up with find, as operator[] would silently add a control that the template lacks.
ScriptedHost::Control& ScriptedHost::control(int id) {
    auto it = controls_.find(id);
    if (it == controls_.end()) {
        throw std::logic_error("template " + std::to_string(template_.id) + " has no control " +
                               std::to_string(id));
    }
    return it->second;
}

// The gate for user actions. Calls from the program, such as SetText or SetCheck, go through
// control() and work on disabled controls too.
ScriptedHost::Control& ScriptedHost::Usable(int id) {
    Control& c = control(id);
    if (!c.enabled)
        throw std::logic_error("control " + std::to_string(id) + " is disabled");
    if (ended())
        throw std::logic_error("the dialog has ended");
    return c;
}

void ScriptedHost::Deliver(int command) {
    if (!dialog_)
        throw std::logic_error("no dialog is open");
    if (ended())
        throw std::logic_error("the dialog has ended");
    dialog_->Command(command);
}

// Replaces the whole text and sends the dialog nothing; it sees the new text when it next reads
// the control.
void ScriptedHost::Type(int id, const std::string& text) {
    Control& c = Usable(id);
    if (c.def->kind != ControlKind::Edit)
        throw std::logic_error("control " + std::to_string(id) + " is no edit");
    c.text = text;
    focus_ = id;
}

void ScriptedHost::Click(int id) {
    Control& c = Usable(id);
    switch (c.def->kind) {
        case ControlKind::RadioButton: {
            // Automatic radio buttons: the group runs from a kGroupStart button to the next
            // control that is not a radio button or starts a group.
            const auto& all = template_.controls;
            size_t self = static_cast<size_t>(c.def - all.data());
            size_t first = self;
            // With group starts at positions 4 and 7 and radio buttons from 4 to 7, a click on 6
            // walks back to 4 and stops at its flag. The loop below then clears 4, 5 and 6 and
            // breaks at 7.
            while (first > 0 && !(all[first].style & res::kGroupStart) &&
                   all[first - 1].kind == ControlKind::RadioButton) {
                --first;
            }
            for (size_t i = first; i < all.size() && all[i].kind == ControlKind::RadioButton; ++i) {
                // The first button is exempt, because its own group flag would end the loop before
                // anything was cleared.
                if (i != first && (all[i].style & res::kGroupStart))
                    break;
                controls_[all[i].id].check = 0;
            }
            c.check = 1;
            break;
        }
        case ControlKind::CheckBox:
            c.check = c.check ? 0 : 1;
            break;
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
            break;
        default:
            throw std::logic_error("control " + std::to_string(id) + " cannot be clicked");
    }
    focus_ = id;
    // Comes last, so that the handler already reads the new check state and focus.
    Deliver(id);
}

void ScriptedHost::Choose(int listId, int index) {
    Control& c = Usable(listId);
    if (index < 0 || index >= static_cast<int>(c.items.size())) {
        throw std::logic_error("list " + std::to_string(listId) + " has no entry " +
                               std::to_string(index));
    }
    c.selection = index;
    focus_ = listId;
    // Only a choice by the user is notified; SetCurSel changes the selection without a call to the
    // dialog.
    dialog_->SelectionChange(listId);
}

// Accepts just the commands that were added through AppendSystemMenuItem, so a menu entry that was
// not added makes the test fail.
void ScriptedHost::ChooseSystemMenu(int command) {
    bool present = false;
    for (const auto& item : systemMenu_)
        present |= item.second == command;
    if (!present)
        throw std::logic_error("the system menu has no command " + std::to_string(command));
    dialog_->SystemCommand(command);
}

std::string ScriptedHost::GetText(int id) {
    return control(id).text;
}
void ScriptedHost::SetText(int id, const std::string& text) {
    control(id).text = text;
}

void ScriptedHost::FocusAndSelectAll(int id) {
    // Called for its check alone: an unknown id throws before the focus changes.
    control(id);
    focus_ = id;
    allSelected_ = true;
}

int ScriptedHost::GetCheck(int id) {
    return control(id).check;
}
void ScriptedHost::SetCheck(int id, int state) {
    control(id).check = state ? 1 : 0;
}
void ScriptedHost::Enable(int id, bool on) {
    control(id).enabled = on;
}
bool ScriptedHost::IsEnabled(int id) {
    return control(id).enabled;
}

int ScriptedHost::AddString(int id, const std::string& text) {
    Control& c = control(id);
    c.items.push_back(text);
    return static_cast<int>(c.items.size()) - 1;
}

// An index outside the list clears the selection: with three entries, 2 is kept, while 3 and -1
// both give -1.
void ScriptedHost::SetCurSel(int id, int index) {
    Control& c = control(id);
    c.selection = (index >= 0 && index < static_cast<int>(c.items.size())) ? index : -1;
}

int ScriptedHost::GetCurSel(int id) {
    return control(id).selection;
}
void ScriptedHost::SetItemColour(int id, int index, std::optional<ColourRef> colour) {
    Control& c = control(id);
    if (index < 0 || index >= static_cast<int>(c.items.size()))
        throw std::logic_error("list " + std::to_string(id) + " has no entry " +
                               std::to_string(index));
    // Without a colour the entry keeps the swatch it had.
    if (colour)
        c.swatches[index] = *colour;
}

int ScriptedHost::GetCount(int id) {
    return static_cast<int>(control(id).items.size());
}

bool ScriptedHost::AppendSystemMenuItem(const std::string& text, int command) {
    systemMenu_.emplace_back(text, command);
    return true;
}

void ScriptedHost::SetWindowIcon(int iconId) {
    windowIcon_ = iconId;
}

// Stores the result and returns, so the handler that called it still runs to its end.
void ScriptedHost::EndDialog(int result) {
    result_ = result;
}

int ScriptedHost::MessageBox(const MessageRequest& request) {
    // Recorded before an answer is looked for, so the message is in the record even when the
    // missing answer throws.
    script_->messages.push_back(request);
    // A box with only an OK button has one answer; queued answers are kept for the questions.
    if (request.buttons == res::Buttons::Ok)
        return IDOK;
    if (script_->answers.empty()) {
        throw std::logic_error("no answer queued for message " + std::to_string(request.textId) +
                               ": " + request.text);
    }
    int answer = script_->answers.front();
    script_->answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedHost::FileDialog(const FileDialogRequest& request) {
    script_->fileRequests.push_back(request);
    if (script_->files.empty())
        throw std::logic_error("no answer queued for a file dialog");
    auto answer = script_->files.front();
    script_->files.pop_front();
    return answer;
}

std::optional<ColourRef> ScriptedHost::ChooseColour(ColourRef initial) {
    script_->colourRequests.push_back(initial);
    if (script_->colours.empty())
        throw std::logic_error("no answer queued for the colour chooser");
    auto answer = script_->colours.front();
    script_->colours.pop_front();
    return answer;
}

int ScriptedHost::RunModal(CDialog& child) {
    script_->dialogsRun.push_back(child.TemplateId());
    ScriptedHost host(child.TemplateId(), script_);
    host.Open(child);
    // A dialog that ends itself while opening uses up no queued action.
    if (!host.ended()) {
        if (script_->dialogs.empty()) {
            throw std::logic_error("no answer queued for dialog " +
                                   std::to_string(child.TemplateId()));
        }
        // Taken off the queue before it runs, because the action may open a further dialog, which
        // takes the front entry. With A and B queued, a dialog opened during A gets B.
        auto act = std::move(script_->dialogs.front());
        script_->dialogs.pop_front();
        act(host, child);
        // Nothing else could end the dialog after the action, so one still open is an error in the
        // script.
        if (!host.ended()) {
            throw std::logic_error("the script left dialog " + std::to_string(child.TemplateId()) +
                                   " open");
        }
    }
    // The child outlives this local host, so it must let go of the pointer before the host is
    // destroyed.
    child.Attach(nullptr);
    host.dialog_ = nullptr;
    return host.result();
}

}  // namespace utaba::testing
