// The questions of a splice whose answer is the user's, and the answers: all that a user
// interface needs of the program layer.
#pragma once

namespace utaba {

enum class SpliceQuestion {
    // The program is longer than the old program's room: it can only be appended (or the
    // splice cancelled).
    DoesNotFit,
    // The program fits the measured room of an old program without header: it may go over it
    // with a new header, or be appended (or the splice cancelled).
    OverwriteOrAppend,
};

enum class SpliceAnswer { Overwrite, Append, Cancel };

}  // namespace utaba
