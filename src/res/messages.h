// The numbered texts that the user sees: the program's message table and the few texts of the
// window toolkit's own table that the program shows. Every text is UTF-8.
#pragma once

#include <string>

namespace utaba::res {

// Buttons and icon of a message box, as the user sees them.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Error, Warning, Question, Information };

// Text numbers of the program's message table.
enum Msg : int {
    kMsgAboutEntry = 101,          // the about entry of the system menu (not a message)
    kMsgWordFileFailed = 102,      // the word list file cannot be opened
    kMsgSoundCopyFailed = 103,     // the sound file was not copied
    kMsgCopyAndWriteDone = 104,    // record written and sound file copied
    kMsgWriteFailed = 105,         // the record was not written
    kMsgWriteDone = 106,           // record written, no sound file to copy
    kMsgReadFailed = 107,          // the chosen record was not read
    kMsgSoundReadFailed = 108,     // the chosen sound file was not read
    kMsgProgramWritten = 109,      // the song program was spliced in
    kMsgProgramOpenFailed = 110,   // the main program image cannot be opened for writing
    kMsgOverwriteOrAppend = 111,   // Yes: overwrite, No: append, Cancel
    kMsgDoesNotFit = 112,          // %1 program size, %2 room; OK appends
    kMsgBinaryReadFailed = 113,    // a program image cannot be opened for reading
    kMsgDispatchNotFound = 114,    // no program is dispatched for the chosen number
    kMsgRelocLimit = 115,          // shown by no operation
    kMsgRelocOverflow = 116,       // the relocation table is full
    kMsgJukeboxWriteFailed = 117,  // the jukebox count file was not written
    kMsgJukeboxCountRange = 118,   // the jukebox count is outside 1 to 59
};

// Texts of our own: of the front ends' own windows, and the commands' warnings.
enum Text : int {
    kTextCopying = 201,  // the progress window of a slow copy; %1 is the file's name
    // The names under which a screen reader tells a box's icon, and so the kind of the box.
    kTextIconWarning = 202,
    kTextIconInformation = 203,
    kTextIconQuestion = 204,
    kTextIconError = 205,
    // A colour told by its value, for an entry whose text does not name the colour it shows;
    // %1, %2, %3 are its red, green and blue (0 to 255).
    kTextColourValue = 206,
    // A warning of a command: no copy of %1 could be kept in the folder %2.
    kTextNoCopyKept = 207,
    // The card view's restore: the question before it (%1 the file's name, %2 when the copy
    // was made) and the box after it succeeded (%1 the file's name). The rest of the card
    // view's texts are in card_view_texts.h.
    kTextRestoreQuestion = 230,
    kTextRestoreDone = 231,
    // The box after the person stopped a sound copy: nothing on the card was changed.
    kTextCopyCancelled = 240,
    // The progress window's button that stops the copy.
    kTextCancel = 241,
    // How far a copy is, in whole percent (%1), as the progress window shows it.
    kTextPercent = 242,
};

// Text numbers of the toolkit's own table.
enum ToolkitMsg : int {
    kMsgOutOfMemory = 61444,        // an allocation failed
    kMsgEnterInteger = 61712,       // the field holds no whole number
    kMsgEnterIntegerRange = 61714,  // %1 and %2 are the bounds
    kMsgFileErrorBase = 61856,      // plus the kind of file error: 61857 to 61870
};

// The text with number `id`; an empty text when the number is not in the tables.
std::string LoadText(int id);

// The buttons and icon with which message `id` is shown. Texts that are not messages
// (kMsgAboutEntry, or a number outside the tables) give an OK box without a named icon.
struct MessageStyle {
    Buttons buttons;
    Icon icon;
};
MessageStyle StyleOf(int id);

// Replaces "%1", "%2", ... in `text` by the given arguments, left to right, in one pass (an
// argument that itself holds "%2" is not expanded again).
std::string FormatText(const std::string& text, const std::string& arg1,
                       const std::string& arg2 = {});

}  // namespace utaba::res
