// The two commands of the main dialog's buttons.
#pragma once

namespace utaba {

class CDialog;
class CSongData;

// Button 3 "読込み": loads a sound file (its length into the sung part) or a song settings
// record into the dialog, and remembers its path.
void LoadCommand(CSongData& state, CDialog& dialog);

// Button 4 "書出し": writes the song settings record, the jukebox count and the sound copy to
// the card, or splices the song program into a file named STARTUP.BIN.
void WriteCommand(CSongData& state, CDialog& dialog);

}  // namespace utaba
