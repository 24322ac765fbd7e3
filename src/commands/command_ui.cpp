#include "commands/command_ui.h"

#include "res/messages.h"

namespace utaba {

void CommandUi::RunWithProgress(const std::string& /*text*/, const ProgressStep& work) {
    work([](uint64_t, uint64_t) { return true; });
}

UiMessage NoCopyKept(const std::string& path, const std::string& folder) {
    return UiMessage{res::kTextNoCopyKept, path, folder, std::nullopt};
}

}  // namespace utaba
