#include "commands/command_ui.h"

#include "res/messages.h"

namespace utaba {

void CommandUi::RunWithProgress(const std::string& /*text*/, const std::function<void()>& work) {
    work();
}

UiMessage NoCopyKept(const std::string& path, const std::string& folder) {
    return UiMessage{res::kTextNoCopyKept, path, folder, std::nullopt};
}

}  // namespace utaba
