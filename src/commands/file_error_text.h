// What the user is told about a file error that ended a command: the toolkit's file-error text
// for its kind, with the file's path.
#pragma once

#include <string>

#include "toolkit/file.h"

namespace utaba {

// The message number of the file-error text for `error`'s kind (the generic text when its
// kind has none of its own).
int FileErrorMessageId(const FileError& error);

// That message's text with the file's path put in.
std::string FileErrorText(const FileError& error);

}  // namespace utaba
