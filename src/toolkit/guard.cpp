/*
 * Turns a FileError or a failed allocation that leaves a command into a message box and a false
 * result; other exceptions pass through to the caller.
 */
#include "toolkit/guard.h"

#include <new>

namespace utaba {

MessageRequest FileErrorMessage(const FileError& error) {
    int id = res::kMsgFileErrorBase + static_cast<int>(error.kind);
    // A kind without a text of its own gets the Generic one, still with the path filled in.
    if (res::LoadText(id).empty())
        id = res::kMsgFileErrorBase + static_cast<int>(FileErrorKind::Generic);
    return {id, res::FormatText(res::LoadText(id), error.path), res::Buttons::Ok, res::Icon::Error};
}

bool RunGuarded(DialogHost& host, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const FileError& e) {
        host.MessageBox(FileErrorMessage(e));
    } catch (const std::bad_alloc&) {
        host.MessageBox({res::kMsgOutOfMemory, res::LoadText(res::kMsgOutOfMemory),
                         res::Buttons::Ok, res::Icon::Error});
    }
    return false;
}

}  // namespace utaba
