#include "platform/cli/card_tool.h"

namespace utaba::cli {

std::string HelpText(const std::string& command) {
    if (command == "inspect")
        return R"(Usage: utaba-card inspect PATH [--json] [--words FILE]

Shows what is on a memory card: PATH is the card's folder or one of its files.
  - every record (SONG_DATA.BIN, SONGnn.BIN): intro, song and outro in tenths of a
    second, the tempo, the eye colour by its palette name or as R,G,B, and its sound
    copy (VELM_SONG.wav, SONGnn.wav) with that copy's length;
  - the count in SONG_NO.BIN, with a warning for a record missing below the count or
    one beyond it;
  - for STARTUP.BIN, every recognition number from 1 to 472 that has dispatch code:
    its word, the operand of the dispatch (R), the program it starts (A), that
    program's room and whether it was measured or read from a header, and whether the
    program is one of the song program images beside utaba-card (VELM2/VELM_SONG.BIN,
    VELM2/VELM_MULTI.BIN) relocated to that place.

Options:
  --json        one JSON object (UTF-8) with the same facts: records, count, startup
                with its dispatch entries (number, word, operand_offset, program, room,
                room_measured, song_program); lengths in tenths of a second
  --words FILE  the recognition word list (default: Ninshiki.csv beside utaba-card)
)";
    if (command == "record")
        return R"(Usage: utaba-card record OUT.BIN [--intro N] [--song N | --sound WAV] [--outro N]
                          [--tempo N] [--colour NAME|R,G,B] [--jukebox --count N]

Writes a song settings record as the Write command does: the record OUT.BIN, in
jukebox mode the count file SONG_NO.BIN beside it, and the sound file copied beside
it (VELM_SONG.wav for a single song, OUT.wav in jukebox mode).

Options:
  --intro N, --song N, --outro N   lengths in tenths of a second (0 to 65535; default 0)
  --sound WAV          the sound to copy; its length is the song's unless --song is given
  --tempo N            20 fast, 30 standard (the default), 40 slow, or any other (0 to 65535)
  --colour NAME|R,G,B  the eye colour: 黒 橙 (the default) 赤 緑 青 桃 水 黄 白, or R,G,B
  --jukebox --count N  jukebox mode with N songs (1 to 59)
)";
    if (command == "jukebox")
        return R"(Usage: utaba-card jukebox CARD WAV... [--tempo N] [--colour NAME|R,G,B] [--start K]

Writes a whole jukebox card in one go: for each WAV file a record SONGnn.BIN (numbered
from K, default 1) with that sound's length, the sound copied as SONGnn.wav, and last
SONG_NO.BIN with the number of the last song. Every sound is read before anything is
written; more than 59 songs are refused before anything is written. Prints each record
with its length (tenths of a second) and its sound on standard output.

Options:
  --tempo N            the tempo of every song (default 30)
  --colour NAME|R,G,B  the eye colour of every song (default 橙)
  --start K            the number of the first song (1 to 59)
)";
    if (command == "splice")
        return R"(Usage: utaba-card splice STARTUP.BIN (--number N | --word TEXT)
                          [--jukebox | --program FILE] [--words FILE] [--overwrite | --append]

Splices a song program into the card's main program as the Write command does, so
that the recognition word starts the song. A copy of STARTUP.BIN is kept in backups/
beside utaba-card first (see restore). It never asks: where the window asks, a flag
answers; without one the question's text is printed, nothing is changed, and the exit
status is 3.

Options:
  --number N     the recognition number (1 to 472)
  --word TEXT    the recognition word, looked up in the word list
  --jukebox      splice VELM2/VELM_MULTI.BIN (default: VELM2/VELM_SONG.BIN, beside utaba-card)
  --program FILE splice this song program image
  --words FILE   the word list (default: Ninshiki.csv beside utaba-card)
  --overwrite    write over an old program that has no header (Yes to the question)
  --append       add the program at the end of the file (No to the question, OK when
                 the program does not fit)
)";
    if (command == "restore")
        return R"(Usage: utaba-card restore FILE [--list | --newest | --from COPY]
       utaba-card restore --list

Lists the copies of FILE (STARTUP.BIN, a record, SONG_NO.BIN or a sound copy) that
the commands kept in backups/ beside utaba-card before they replaced it (newest first;
the default), or puts one back as a whole. A file's copies are found by its name and
its folder on the card, so they follow the card to another path or drive letter. The
file that is replaced is kept as a copy too. Without FILE, --list lists the copies of
every file.

Options:
  --list       list the kept copies: when each was made (UTC), its size, the file it
               copies and the copy's path
  --newest     put back the newest copy
  --from COPY  put COPY back (its path, or its name in backups/)
)";
    return R"(Usage: utaba-card COMMAND [ARGUMENTS...]

Prepares song data for the robot's memory card, as Utaba's window does, from the
command line. It never asks, and it never reads or writes Utaba.ini.

Commands:
  inspect PATH       show the records, the count and the dispatch code on a card
  record OUT.BIN     write a song settings record, its count and its sound copy
  jukebox CARD WAV…  write a whole jukebox card from a list of sounds
  splice STARTUP.BIN splice a song program behind a recognition word
  restore FILE       list the kept copies of a file the commands replaced, or put one back

Messages are the window's own texts, on standard error, one line each.
On Windows a console shows them as they are; a file or a pipe gets them in the
console's code page (932 on a Japanese system), or in UTF-8 with --utf8 (before or
after the command) or UTABA_CARD_UTF8=1. The JSON of inspect is always UTF-8.
Exit status: 0 done, 1 a step failed, 2 the command line is wrong, 3 a question of
the splice was left unanswered (nothing was changed).

'utaba-card COMMAND --help' shows the help of a command; see also utaba-card(1).
)";
}

}  // namespace utaba::cli
