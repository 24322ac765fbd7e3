#include "commands/file_error_text.h"

#include "res/messages.h"

namespace utaba {

int FileErrorMessageId(const FileError& error) {
    int id = res::kMsgFileErrorBase + static_cast<int>(error.kind);
    if (res::LoadText(id).empty())
        id = res::kMsgFileErrorBase + static_cast<int>(FileErrorKind::Generic);
    return id;
}

std::string FileErrorText(const FileError& error) {
    return res::FormatText(res::LoadText(FileErrorMessageId(error)), error.path);
}

}  // namespace utaba
