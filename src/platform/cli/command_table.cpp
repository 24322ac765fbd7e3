#include "platform/cli/command_table.h"

#include "platform/cli/card_tool.h"

namespace utaba::cli {
namespace {

constexpr Flag kInspectFlags[] = {
    {"json", nullptr,
     "one JSON object (UTF-8) with the same facts: records, count, startup\n"
     "with its dispatch entries (number, word, operand_offset, program, room,\n"
     "room_measured, song_program); lengths in tenths of a second"},
    {"words", "FILE", "the recognition word list (default: Ninshiki.csv beside utaba-card)"},
};

constexpr Flag kRecordFlags[] = {
    {"intro", "N", "the intro's length in tenths of a second (0 to 65535; default 0)"},
    {"song", "N",
     "the song's length in tenths of a second (0 to 65535; default 0, or the\n"
     "sound's length with --sound)"},
    {"sound", "WAV", "the sound to copy; its length is the song's unless --song is given",
     InUsage::OrPrevious},
    {"outro", "N", "the outro's length in tenths of a second (0 to 65535; default 0)"},
    {"tempo", "N", "20 fast, 30 standard (the default), 40 slow, or any other (0 to 65535)"},
    {"colour", "NAME|R,G,B", "the eye colour: 黒 橙 (the default) 赤 緑 青 桃 水 黄 白, or R,G,B"},
    {"jukebox", nullptr, "jukebox mode, with --count"},
    {"count", "N", "the number of songs of jukebox mode (1 to 59), with --jukebox",
     InUsage::WithPrevious},
};

constexpr Flag kJukeboxFlags[] = {
    {"tempo", "N", "the tempo of every song (default 30)"},
    {"colour", "NAME|R,G,B", "the eye colour of every song (default 橙)"},
    {"start", "K", "the number of the first song (1 to 59)"},
};

constexpr Flag kSpliceFlags[] = {
    {"number", "N", "the recognition number (1 to 472)", InUsage::Required},
    {"word", "TEXT", "the recognition word, looked up in the word list", InUsage::OrPrevious},
    {"jukebox", nullptr,
     "splice VELM2/VELM_MULTI.BIN (default: VELM2/VELM_SONG.BIN, beside utaba-card)"},
    {"program", "FILE", "splice this song program image", InUsage::OrPrevious},
    {"words", "FILE", "the word list (default: Ninshiki.csv beside utaba-card)"},
    {"overwrite", nullptr, "write over an old program that has no header (Yes to the question)"},
    {"append", nullptr,
     "add the program at the end of the file (No to the question, OK when\n"
     "the program does not fit)",
     InUsage::OrPrevious},
};

constexpr Flag kRestoreFlags[] = {
    {"list", nullptr,
     "list the kept copies: when each was made (UTC), its size, the file it\n"
     "copies and the copy's path"},
    {"newest", nullptr, "put the newest copy back", InUsage::OrPrevious},
    {"from", "COPY", "put COPY back (its path, or its name in backups/)", InUsage::OrPrevious},
};

constexpr CommandEntry kCommands[] = {
    {"inspect", "PATH", nullptr, "show the records, the count and the dispatch code on a card",
     "Shows what is on a memory card: PATH is the card's folder or one of its files.\n"
     "  - every record (SONG_DATA.BIN, SONGnn.BIN): intro, song and outro in tenths of a\n"
     "    second, the tempo, the eye colour by its palette name or as R,G,B, and its sound\n"
     "    copy (VELM_SONG.wav, SONGnn.wav) with that copy's length;\n"
     "  - the count in SONG_NO.BIN, with a warning for a record missing below the count or\n"
     "    one beyond it;\n"
     "  - for STARTUP.BIN, every recognition number from 1 to 472 that has dispatch code:\n"
     "    its word, the operand of the dispatch (R), the program it starts (A), that\n"
     "    program's room and whether it was measured or read from a header, and whether the\n"
     "    program is one of the song program images beside utaba-card (VELM2/VELM_SONG.BIN,\n"
     "    VELM2/VELM_MULTI.BIN) relocated to that place.\n",
     kInspectFlags, Inspect},
    {"record", "OUT.BIN", nullptr, "write a song settings record, its count and its sound copy",
     "Writes a song settings record as the Write command does: the record OUT.BIN, in\n"
     "jukebox mode the count file SONG_NO.BIN beside it, and the sound file copied beside\n"
     "it (VELM_SONG.wav for a single song, OUT.wav in jukebox mode).\n",
     kRecordFlags, Record},
    {"jukebox", "CARD WAV...", nullptr, "write a whole jukebox card from a list of sounds",
     "Writes a whole jukebox card in one go: for each WAV file a record SONGnn.BIN (numbered\n"
     "from K, default 1) with that sound's length, the sound copied as SONGnn.wav, and last\n"
     "SONG_NO.BIN with the number of the last song. Every sound is read before anything is\n"
     "written; more than 59 songs are refused before anything is written. Prints each record\n"
     "with its length (tenths of a second) and its sound on standard output.\n",
     kJukeboxFlags, Jukebox},
    {"splice", "STARTUP.BIN", nullptr, "splice a song program behind a recognition word",
     "Splices a song program into the card's main program as the Write command does, so\n"
     "that the recognition word starts the song. A copy of STARTUP.BIN is kept in backups/\n"
     "beside utaba-card first (see restore). It never asks: where the window asks, a flag\n"
     "answers; without one the question's text is printed, nothing is changed, and the exit\n"
     "status is 3.\n",
     kSpliceFlags, Splice},
    {"restore", "FILE", "--list",
     "list the kept copies of a file the commands replaced, or put one back",
     "Lists the copies of FILE (STARTUP.BIN, a record, SONG_NO.BIN or a sound copy) that\n"
     "the commands kept in backups/ beside utaba-card before they replaced it (newest first;\n"
     "the default), or puts one back as a whole. A file's copies are found by its name and\n"
     "its folder on the card, so they follow the card to another path or drive letter. The\n"
     "file that is replaced is kept as a copy too. Without FILE, --list lists the copies of\n"
     "every file.\n",
     kRestoreFlags, Restore},
};

constexpr Flag kToolFlags[] = {kUtf8Flag};

constexpr ToolSpec kTool{
    "Prepares song data for the robot's memory card, as Utaba's window does, from the\n"
    "command line. It never asks, and it never reads or writes Utaba.ini.\n",
    kToolFlags,
    "Messages are the window's own texts, on standard error, one line each.\n"
    "On Windows a console shows them as they are; a file or a pipe gets them in the\n"
    "console's code page (932 on a Japanese system), or in UTF-8 with --utf8 or\n"
    "UTABA_CARD_UTF8=1. The JSON of inspect is always UTF-8.\n"
    "Exit status: 0 done, 1 a step failed, 2 the command line is wrong, 3 a question of\n"
    "the splice was left unanswered (nothing was changed).\n"
    "\n"
    "'utaba-card COMMAND --help' shows the help of a command; see also utaba-card(1).\n"};

}  // namespace

const ToolSpec& Tool() {
    return kTool;
}

std::span<const CommandEntry> Commands() {
    return kCommands;
}

const CommandEntry* FindCommand(std::string_view name) {
    for (const CommandEntry& command : kCommands) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

}  // namespace utaba::cli
