/*
 * Runs a dialog handler and turns a file error or a failed allocation into a message box and a
 * false result.
 */
#include "dialogs/guard.h"

#include <new>

#include "commands/file_error_text.h"

namespace utaba {

MessageRequest FileErrorMessage(const FileError& error) {
    return {FileErrorMessageId(error), FileErrorText(error), res::Buttons::Ok, res::Icon::Error};
}

// An exception of any other type is not caught here and passes on to the caller.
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
