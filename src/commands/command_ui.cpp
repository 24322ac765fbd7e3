#include "commands/command_ui.h"

#include "toolkit/failure_reason.h"

namespace utaba {

void CommandUi::RunWithProgress(const std::string& /*text*/, const std::function<void()>& work) {
    work();
}

Cause CauseOf(const std::string& path, const std::string& fallback) {
    const std::string& noted = LastFailureReason();
    return Cause{path, noted.empty() ? fallback : noted, false};
}

}  // namespace utaba
