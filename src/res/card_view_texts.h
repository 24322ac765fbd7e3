// The texts of the card view: its menu entry and the rows in which it shows what a card holds,
// its kept copies and the loaded sound. Each is UTF-8 with "%1" ... "%9" for its values.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace utaba::res {

enum CardText : int {
    kCardViewEntry,            // the entry of the menu that holds the about entry
    kCardRecord,               // %1 name, %2 intro, %3 song, %4 outro, %5 tempo, %6 eye colour
    kCardRecordUnreadable,     // %1 name
    kCardRecordTooShort,       // %1 name
    kCardSound,                // %1 name, %2 length in seconds ("30.0")
    kCardSoundMissing,         // %1 name
    kCardSoundUnreadable,      // %1 name
    kCardSoundNoLength,        // %1 name
    kCardNotRiffWave,          // %1 name
    kCardLengthDiffers,        // %1 the record's song length, %2 the sound's (tenths)
    kCardCount,                // %1 name, %2 the count
    kCardCountInvalid,         // %1 name, %2 the value
    kCardCountUnreadable,      // %1 name
    kCardCountMissing,         // %1 name
    kCardMissingRecords,       // %1 the records' names
    kCardBeyondCount,          // %1 the records' names
    kCardWithoutCount,         // %1 the records' names, %2 the count file's name
    kCardStartup,              // %1 name, %2 its length in bytes, %3 how many numbers
    kCardStartupUnreadable,    // %1 name
    kCardDispatch,             // %1 number, %2 word, %3 operand, %4 program, %5 room, %6 kind
    kCardDispatchSong,         // kCardDispatch and %7 the song program
    kCardRoomMeasured,         // the room as measured
    kCardRoomHeader,           // the room as the program's header gives it
    kCardNoWord,               // a number without a word in the list
    kCardWordsMissing,         // the word list could not be read
    kCardHalfWritten,          // %1 a file left half-written
    kCardEmpty,                // the folder holds none of the card's files
    kCardNoFolder,             // %1 a folder that is not there
    kCardNoFolderChosen,       // nothing to show yet
    kCardCopy,                 // %1 when it was made, %2 its size in bytes
    kCardNoCopies,             // %1 name
    kCardNoFileChosen,         // no row of a file is chosen
    kCardSoundLoaded,          // %1 name, %2 length in seconds
    kCardSoundLoadedNoLength,  // %1 name
    kCardNoSoundLoaded,
    kCardSoundTip,          // %1 what kCardSoundLoaded... says: the tip of 読込み
    kCardFolderUnreadable,  // %1 a folder (or file) that is there but cannot be read
    kCardTextCount,
};

// The text of `id` with "%1" ... "%9" replaced by `args` in order, in one pass.
std::string CardViewText(CardText id, std::initializer_list<std::string_view> args = {});

}  // namespace utaba::res
