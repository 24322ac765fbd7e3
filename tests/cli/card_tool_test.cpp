// utaba-card as a user runs it: the real executable in a child process, copied into a folder of
// its own with the robot maker's files (our fixtures) beside it, over a card folder of real
// files. Each table row is one run: its arguments, the exit status, the lines on standard error
// (the window's texts), and what the card's files hold afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/cli/console.h"
#include "res/messages.h"
#include "run_process.h"
#include "songdata/song_settings.h"
#include "support/card_tool_lines.h"
#include "support/fixture_bytes.h"
#include "support/program_builders.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "toolkit/kept_copies.h"
#include "toolkit/text.h"

namespace utaba {
namespace {

namespace fs = std::filesystem;
using namespace res;
using cli::MessageText;
using testing::Bytes;
using testing::Header;
using testing::Lines;
using testing::ReadBytes;
using testing::Record;
using testing::With;
using testing::WriteBytes;

constexpr int32_t kA = testing::kStdProgramAt;
constexpr const char* kCountOutOfRange = "the count is not from 1 to 59";
constexpr const char* kNotASound = "not a WAV file with a length in its header";
constexpr const char* kNotRiffWave = "not a RIFF/WAVE file";
constexpr const char* kOverItsOwnSound = "the record was written over the sound file itself";
constexpr int32_t kR = testing::kStdR;

// Matches a line of standard error: `expected` as it stands, or when it ends in "*", any line
// that begins with the rest and goes on (the system's reason, in its own words).
bool LineMatches(const std::string& line, const std::string& expected) {
    // The empty text is ruled out first because back() is undefined on it; it then matches an
    // empty line and nothing else.
    if (expected.empty() || expected.back() != '*')
        return line == expected;
    const std::string head = expected.substr(0, expected.size() - 1);
    // The line must be longer than the head, so a message whose reason is missing fails: "x: *"
    // matches "x: denied" but not "x: ".
    return line.size() > head.size() && line.compare(0, head.size(), head) == 0;
}

bool LinesMatch(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    if (lines.size() != expected.size())
        return false;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (!LineMatches(lines[k], expected[k]))
            return false;
    }
    return true;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The two lines for arguments that the tool refuses; the rows that expect them also expect exit
// status 2. `command` goes into both lines, so the hint names the command's own help.
std::vector<std::string> Usage(const std::string& command, const std::string& text) {
    return {"utaba-card " + command + ": " + text, "Try 'utaba-card " + command + " --help'."};
}

// A song settings record with the window's defaults (tempo 30, eye colour 橙) and `song`.
SongSettings Song(uint16_t song, uint16_t intro = 0, uint16_t outro = 0) {
    // The fields stand in the record's order, intro before song, while the parameters begin with
    // the song: Song(10) sets the length to 10 and leaves intro and outro at 0.
    return {intro, song, outro, kTempoNormal, 175, 70, 0};
}

// A jump takes five bytes, one and a 32-bit operand, and an end takes one. The operand is an
// offset from the start of the program: Jump(5) leads to the end at 5, and in kMulti, after two
// ends, Jump(7) leads to the end at 7.
const Bytes kSingle = testing::ProgramBuilder().Jump(5).End().bytes();             // 6 bytes
const Bytes kMulti = testing::ProgramBuilder().End().End().Jump(7).End().bytes();  // 8 bytes

// The song programs as they stand with their first byte at `base` (the one jump moves).
Bytes Moved(const Bytes& program, int32_t base) {
    // The operand of the jump starts one byte into it: at 1 in kSingle and at 3 in kMulti, where
    // two ends come first. With base 0x2009 the jump of kSingle to 5 becomes one to 0x200E. Any
    // program other than kMulti is taken to have its operand at 1, so a third fixture needs its
    // own offset here and in Appended.
    return testing::Moved(program, base, {program == kMulti ? size_t{3} : size_t{1}});
}

// The main image after `program` was appended for number 30.
Bytes Appended(const Bytes& image, const Bytes& program) {
    return testing::Appended(image, program, kR, {program == kMulti ? size_t{3} : size_t{1}});
}
// 8000 samples of two bytes make 16000 bytes per second; lengths count in tenths of a second, so
// 16000 bytes give 10.
const Bytes kOneSecond = testing::WavFile(8000, 1, 16000);   // length 10
const Bytes kTwoSeconds = testing::WavFile(8000, 1, 32000);  // length 20

// What a file of the card must hold after a run: these bytes, or nothing at all.
struct FileExpect {
    std::string path;  // relative to the test's folder, with "/"
    std::optional<Bytes> bytes;
};

struct RunCase {
    std::string name;
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> err;
    // Files that are not named here are not looked at. To show that a run wrote nothing, a row
    // must list the path with std::nullopt or with its old bytes.
    std::vector<FileExpect> files;
    // Left out, the output is not checked; an empty vector demands that nothing was printed.
    std::optional<std::vector<std::string>> out = std::nullopt;
};

class CardTool : public ::testing::Test {
  protected:
    // The tool looks for the song programs, the word list and backups/ beside its executable, so a
    // copy is run from a folder that the test fills. The folders are made first, as copy_file does
    // not create them.
    CardTool() {
        fs::create_directories(Fs("tool/VELM2"));
        fs::create_directories(Fs("scratch"));
        const std::string name = fs::path(UTABA_CARD_EXE).filename().string();
        tool = Path("tool/" + name);
        fs::copy_file(fs::path(UTABA_CARD_EXE), Fs("tool/" + name));
        WriteBytes(Path("tool/VELM2/VELM_SONG.BIN"), kSingle);
        WriteBytes(Path("tool/VELM2/VELM_MULTI.BIN"), kMulti);
        // The word is the second column and its number the fifth, in code page 932. 30 has
        // dispatch code in the standard image, 31 gets it only in InspectCard, and 0 lies outside
        // the accepted range, so that a word can lead to a refused number.
        testing::WriteText(Path("tool/Ninshiki.csv"),
                           Utf8ToCp932("flags,word,a,b,number,c,d\r\n32,歌って,a,b,30,c,d\r\n"
                                       "32,踊って,a,b,31,c,d\r\n32,ゼロ,a,b,0,c,d\r\n"));
        FreshCard();
    }
    // Runs after each test of this fixture and of those derived from it. `dir` is still there,
    // since members go after the destructor's body.
    ~CardTool() override {
        EXPECT_FALSE(testing::Exists(Path("tool/Utaba.ini"))) << "utaba-card wrote Utaba.ini";
    }

    // `relative` (with "/") inside the test's folder, as a full path of the system.
    std::string Path(const std::string& relative) const {
        // Messages of the tool show paths with the system's separator, so the expected text needs
        // it too. Where that is "/", the loop changes nothing.
        std::string path = dir.path().string() + kPathSeparator + relative;
        for (char& c : path) {
            if (c == '/')
                c = kPathSeparator;
        }
        return path;
    }
    fs::path Fs(const std::string& relative) const { return dir.path() / fs::path(relative); }

    // The line of a failure of message `id` with the file `relative` and any reason.
    std::string Failed(int id, const std::string& relative) const {
        return MessageText(id) + ": " + Path(relative) + ": *";
    }
    // The same with our own `reason`.
    std::string Failed(int id, const std::string& relative, const std::string& reason) const {
        return MessageText(id) + ": " + Path(relative) + ": " + reason;
    }
    // The line after a missing robot maker's file.
    std::string MakerFilesLine() const {
        return "utaba-card: the robot maker's files (VELM2/VELM_SONG.BIN, VELM2/VELM_MULTI.BIN, "
               "Ninshiki.csv) belong in the folder of utaba-card: " +
               Path("tool");
    }

    // An empty card folder, and the sounds beside it.
    void FreshCard() {
        std::error_code ec;
        fs::remove_all(Fs("card"), ec);
        fs::remove_all(Fs("tool/backups"), ec);
        fs::create_directories(Fs("card"));
        WriteBytes(Path("a.wav"), kOneSecond);
        WriteBytes(Path("b.wav"), kTwoSeconds);
        WriteBytes(Path("silent.wav"), testing::WavHeader(16036, 0));
        // An MP3's first bytes, with a non-zero value where a WAV keeps its bytes per second.
        Bytes mp3 = testing::WavHeader(16036, 176400, 64);
        std::copy_n("ID3\x04", 4, mp3.begin());
        std::copy_n("\xFF\xFB\x90\x64", 4, mp3.begin() + 8);
        WriteBytes(Path("song.mp3"), mp3);
    }

    testing::ProcessResult Run(const std::vector<std::string>& args) {
        // The child's working folder is the test's folder: an argument such as "a.wav" is relative
        // to it, while the messages are expected with full paths.
        return testing::RunProcess(tool, args, dir.path().string(), Path("scratch"));
    }

    // Runs every case on the card that `prepare` lays out.
    void RunAll(const std::vector<RunCase>& cases, const std::function<void()>& prepare = {}) {
        for (const RunCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Must come before `prepare`, which lays its files into the emptied card folder. A row
            // thus does not depend on what the row before it wrote to the card.
            FreshCard();
            if (prepare)
                prepare();
            const testing::ProcessResult r = Run(c.args);
            EXPECT_EQ(r.exit, c.exit);
            EXPECT_TRUE(LinesMatch(Lines(r.err), c.err)) << "standard error:\n"
                                                         << r.err << "expected:\n"
                                                         << Joined(c.err);
            if (c.out) {
                EXPECT_EQ(Lines(r.out), *c.out);
            }
            for (const FileExpect& f : c.files) {
                SCOPED_TRACE(f.path);
                const std::string path = Path(f.path);
                // A file that must not exist, one that must hold these bytes, and one that should
                // be there but is missing are told apart, the last before ReadBytes is asked for
                // it.
                if (!f.bytes) {
                    EXPECT_FALSE(testing::Exists(path));
                } else if (testing::Exists(path)) {
                    EXPECT_EQ(ReadBytes(path), *f.bytes);
                } else {
                    ADD_FAILURE() << "missing";
                }
            }
        }
    }

    // The names of the kept copies in tool/backups (not their notes), oldest first.
    std::vector<std::string> KeptCopies() const {
        std::vector<std::string> copies;
        for (std::string& name : testing::ListFiles(Path("tool/backups"))) {
            if (!IsKeptCopyNoteName(name))
                copies.push_back(std::move(name));
        }
        return copies;
    }

    testing::TempDir dir;
    std::string tool;
};

TEST_F(CardTool, Help) {
    testing::ProcessResult r = Run({"--help"});
    EXPECT_EQ(r.exit, 0);
    // Help that was asked for goes to standard output with status 0; the same first line after a
    // call without arguments goes to standard error with status 2. at(0) throws when nothing was
    // printed, which fails the test instead of reading past the end.
    EXPECT_EQ(Lines(r.out).at(0), "Usage: utaba-card COMMAND [ARGUMENTS...]");
    EXPECT_TRUE(r.err.empty());
    for (const char* command : {"inspect", "record", "jukebox", "splice", "restore"}) {
        r = Run({command, "--help"});
        EXPECT_EQ(r.exit, 0) << command;
        EXPECT_EQ(Lines(r.out).at(0).rfind(std::string("Usage: utaba-card ") + command, 0), 0u);
    }
    r = Run({});
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(Lines(r.err).at(0), "Usage: utaba-card COMMAND [ARGUMENTS...]");
    r = Run({"write"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(Lines(r.err), (std::vector<std::string>{"utaba-card: unknown command 'write'",
                                                      "Try 'utaba-card --help'."}));
}

TEST_F(CardTool, Record) {
    const std::string single = "card/SONG_DATA.BIN";
    RunAll(
        {
            {"a record of every field, no sound",
             {"record", single, "--intro", "50", "--song", "1234", "--outro", "30"},
             0,
             {MessageText(kMsgWriteDone)},
             {{single, Bytes{0x32, 0x00, 0xD2, 0x04, 0x1E, 0x00, 0x1E, 0x00, 0xAF, 0x00, 0x46, 0x00,
                             0x00, 0x00, 0x00, 0x00}},
              {"card/VELM_SONG.wav", std::nullopt}}},
            {"the sound's length and its copy",
             {"record", single, "--sound", "a.wav"},
             0,
             {MessageText(kMsgCopyAndWriteDone)},
             {{single, Record(Song(10))}, {"card/VELM_SONG.wav", kOneSecond}}},
            {"jukebox: count and copy under the record's name",
             {"record", "card/SONG05.BIN", "--sound", "b.wav", "--song", "7", "--tempo", "25",
              "--colour", "1,2,3", "--jukebox", "--count", "5"},
             0,
             {MessageText(kMsgCopyAndWriteDone)},
             {{"card/SONG05.BIN", Record({0, 7, 0, 25, 1, 2, 3})},
              {"card/SONG_NO.BIN", Bytes{0x00, 0x05}},
              {"card/SONG05.wav", kTwoSeconds}}},
            {"a palette name",
             {"record", single, "--colour", "白", "--tempo", "40"},
             0,
             {MessageText(kMsgWriteDone)},
             {{single, Record({0, 0, 0, 40, 255, 255, 255})}}},
            {"count 0: 118 and 117, the record is still written",
             {"record", "card/SONG01.BIN", "--jukebox", "--count", "0"},
             1,
             {MessageText(kMsgJukeboxCountRange),
              Failed(kMsgJukeboxWriteFailed, "card/SONG_NO.BIN", kCountOutOfRange),
              MessageText(kMsgWriteDone)},
             {{"card/SONG01.BIN", Record(Song(0))}, {"card/SONG_NO.BIN", std::nullopt}}},
            {"count 60",
             {"record", "card/SONG01.BIN", "--jukebox", "--count", "60", "--sound", "a.wav"},
             1,
             {MessageText(kMsgJukeboxCountRange),
              Failed(kMsgJukeboxWriteFailed, "card/SONG_NO.BIN", kCountOutOfRange),
              MessageText(kMsgCopyAndWriteDone)},
             {{"card/SONG01.BIN", Record(Song(10))},
              {"card/SONG_NO.BIN", std::nullopt},
              {"card/SONG01.wav", kOneSecond}}},
            {"a sound that cannot be read writes nothing",
             {"record", single, "--sound", "missing.wav"},
             1,
             {Failed(kMsgSoundReadFailed, "missing.wav")},
             {{single, std::nullopt}}},
            {"a sound without bytes per second",
             {"record", single, "--sound", "silent.wav"},
             1,
             {Failed(kMsgSoundReadFailed, "silent.wav", kNotASound)},
             {{single, std::nullopt}}},
            {"a sound that is not a RIFF/WAVE file",
             {"record", single, "--sound", "song.mp3"},
             1,
             {Failed(kMsgSoundReadFailed, "song.mp3", kNotRiffWave)},
             {{single, std::nullopt}, {"card/VELM_SONG.wav", std::nullopt}}},
            {"a record that cannot be made",
             {"record", "nowhere/SONG_DATA.BIN"},
             1,
             {Failed(kMsgWriteFailed, "nowhere/SONG_DATA.BIN")},
             {}},
            {"a record written over its own sound",
             {"record", "card/x.wav", "--sound", "card/x.wav", "--song", "3"},
             1,
             {Failed(kMsgSoundCopyFailed, "card/x.wav", kOverItsOwnSound)},
             {{"card/x.wav", Record(Song(3))}, {"card/VELM_SONG.wav", std::nullopt}}},
        },
        [&] { WriteBytes(Path("card/x.wav"), kOneSecond); });
}

TEST_F(CardTool, RecordRefusals) {
    const std::string single = "card/SONG_DATA.BIN";
    std::vector<RunCase> cases;
    auto refused = [&](const char* name, std::vector<std::string> args, const std::string& text) {
        args.insert(args.begin(), "record");
        cases.push_back({name, args, 2, Usage("record", text), {{single, std::nullopt}}});
    };
    refused("no record", {}, "give one record file (OUT.BIN)");
    refused("two records", {single, "card/SONG01.BIN"}, "give one record file (OUT.BIN)");
    refused("the main program", {"card/STARTUP.BIN"},
            "STARTUP.BIN is the robot's main program; splice writes it");
    // The window keeps the low 16 bits of such a value and would store 4464; the command line
    // refuses it.
    refused("a length above 65535", {single, "--intro", "70000"},
            "--intro takes a whole number from 0 to 65535");
    refused("a length that is no number", {single, "--song", "abc"},
            "--song takes a whole number from 0 to 65535");
    // The argument after --tempo is taken as its value even though it begins with "-", so the
    // message is about the number and not about an unknown option.
    refused("a negative tempo", {single, "--tempo", "-5"},
            "--tempo takes a whole number from 0 to 65535");
    refused("other is no colour", {single, "--colour", "他"},
            "--colour takes a colour name (黒 橙 赤 緑 青 桃 水 黄 白) or R,G,B");
    refused("a colour part above 255", {single, "--colour", "256,0,0"},
            "--colour takes a colour name (黒 橙 赤 緑 青 桃 水 黄 白) or R,G,B");
    refused("count without jukebox", {single, "--count", "3"},
            "--jukebox and --count N go together");
    refused("jukebox without count", {single, "--jukebox"}, "--jukebox and --count N go together");
    // A count that is no number is a usage error and stops the run, whereas the numbers 0 and 60
    // in the Record test end with status 1 and a written record.
    refused("a count that is no number", {single, "--jukebox", "--count", "x"},
            "--count takes a whole number");
    refused("an unknown option", {single, "--volume", "3"}, "unknown option '--volume'");
    refused("a value missing", {single, "--intro"}, "--intro needs a value");
    refused("an option twice", {single, "--intro", "1", "--intro", "2"}, "--intro is given twice");
    refused("a value for a flag", {single, "--jukebox=1", "--count", "1"},
            "--jukebox takes no value");
    RunAll(cases);
}

TEST_F(CardTool, Jukebox) {
    std::vector<std::string> sixty{"jukebox", "card"};
    for (int k = 0; k < 60; ++k)
        sixty.push_back("s" + std::to_string(k) + ".wav");
    const std::vector<FileExpect> nothing{{"card/SONG01.BIN", std::nullopt},
                                          {"card/SONG_NO.BIN", std::nullopt}};
    RunAll({
        {"two songs",
         {"jukebox", "card", "a.wav", "b.wav"},
         0,
         {MessageText(kMsgCopyAndWriteDone), MessageText(kMsgCopyAndWriteDone)},
         {{"card/SONG01.BIN", Record(Song(10))},
          {"card/SONG01.wav", kOneSecond},
          {"card/SONG02.BIN", Record(Song(20))},
          {"card/SONG02.wav", kTwoSeconds},
          {"card/SONG_NO.BIN", Bytes{0x00, 0x02}}},
         std::vector<std::string>{"SONG01.BIN\t10\ta.wav", "SONG02.BIN\t20\tb.wav"}},
        {"from song 3, tempo and colour",
         {"jukebox", "card", "b.wav", "--start", "3", "--tempo", "40", "--colour", "青"},
         0,
         {MessageText(kMsgCopyAndWriteDone)},
         {{"card/SONG03.BIN", Record({0, 20, 0, 40, 0, 0, 255})},
          {"card/SONG03.wav", kTwoSeconds},
          {"card/SONG01.BIN", std::nullopt},
          {"card/SONG_NO.BIN", Bytes{0x00, 0x03}}}},
        {"60 songs are refused before anything is read or written",
         sixty,
         2,
         {MessageText(kMsgJukeboxCountRange)},
         nothing,
         std::vector<std::string>{}},
        {"from song 59, two songs are 60",
         {"jukebox", "card", "a.wav", "b.wav", "--start", "59"},
         2,
         {MessageText(kMsgJukeboxCountRange)},
         nothing},
        {"a sound that cannot be read: nothing is written",
         {"jukebox", "card", "a.wav", "silent.wav", "b.wav"},
         1,
         {Failed(kMsgSoundReadFailed, "silent.wav", kNotASound)},
         nothing,
         std::vector<std::string>{}},
        {"a sound that is not a RIFF/WAVE file: nothing is written",
         {"jukebox", "card", "a.wav", "song.mp3"},
         1,
         {Failed(kMsgSoundReadFailed, "song.mp3", kNotRiffWave)},
         nothing,
         std::vector<std::string>{}},
        {"a card folder that is not there",
         {"jukebox", "nocard", "a.wav"},
         1,
         {MessageText(kMsgFileErrorBase + 2, Path("nocard"))},
         {}},
        {"no sound",
         {"jukebox", "card"},
         2,
         Usage("jukebox", "give the card's folder and at least one WAV file"),
         nothing},
        {"start 0",
         {"jukebox", "card", "a.wav", "--start", "0"},
         2,
         Usage("jukebox", "--start takes a song number from 1 to 59"),
         nothing},
        {"start 60",
         {"jukebox", "card", "a.wav", "--start=60"},
         2,
         Usage("jukebox", "--start takes a song number from 1 to 59"),
         nothing},
    });
}

// The standard main image for number 30 with, at the old program, what `old` puts there.
Bytes MainImage(const std::function<void(testing::MainImageBuilder&)>& old) {
    testing::MainImageBuilder image = testing::StandardMainImage(30);
    old(image);
    return image.bytes();
}

TEST_F(CardTool, Splice) {
    const std::string main = "card/STARTUP.BIN";
    const Bytes header = MainImage([](auto& m) { m.Header(kA, 200); });
    const Bytes measured = MainImage([](auto& m) { m.MeasuredProgram(kA, 50); });
    const Bytes small = MainImage([](auto& m) { m.Header(kA, 3); });
    // The old program's header 3 bytes before the handler's operand: the program behind it
    // would cover the handler's 0x82 and R.
    constexpr int32_t overAt = testing::kStdR - 3 - 9;
    const Bytes overHandler = testing::StandardMainImage(30, overAt).Header(overAt, 200).bytes();
    Bytes image;  // what the card holds before each run
    struct Group {
        Bytes before;
        std::vector<RunCase> cases;
    };
    const std::string sizeOfSingle = std::to_string(kSingle.size());
    const std::vector<Group> groups = {
        {header,
         {
             {"behind a header, by number",
              {"splice", main, "--number", "30"},
              0,
              {MessageText(kMsgProgramWritten)},
              {{main, With(header, kA + 9, Moved(kSingle, kA + 9))}},
              std::vector<std::string>{"number 30: in place at 0x2000, room 200"}},
             {"by word",
              {"splice", main, "--word", "歌って"},
              0,
              {MessageText(kMsgProgramWritten)},
              {{main, With(header, kA + 9, Moved(kSingle, kA + 9))}}},
             {"the jukebox program",
              {"splice", main, "--number", "30", "--jukebox"},
              0,
              {MessageText(kMsgProgramWritten)},
              {{main, With(header, kA + 9, Moved(kMulti, kA + 9))}}},
             {"a program of our own",
              {"splice", main, "--number", "30", "--program", "tool/VELM2/VELM_MULTI.BIN"},
              0,
              {MessageText(kMsgProgramWritten)},
              {{main, With(header, kA + 9, Moved(kMulti, kA + 9))}}},
             {"no dispatch for the number",
              {"splice", main, "--number", "31"},
              1,
              {Failed(kMsgDispatchNotFound, main, "no dispatch code for recognition number 31")},
              {{main, header}}},
             {"number 0",
              {"splice", main, "--number", "0"},
              2,
              {MessageText(kMsgEnterIntegerRange, "1", "472")},
              {{main, header}}},
             {"number 473",
              {"splice", main, "--number", "473"},
              2,
              {MessageText(kMsgEnterIntegerRange, "1", "472")},
              {{main, header}}},
             {"a number that is no number",
              {"splice", main, "--number", "12abc"},
              2,
              {MessageText(kMsgEnterInteger)},
              {{main, header}}},
             {"a word whose number is 0",
              {"splice", main, "--word", "ゼロ"},
              2,
              {MessageText(kMsgEnterIntegerRange, "1", "472")},
              {{main, header}}},
             {"a word not in the list",
              {"splice", main, "--word", "走って"},
              2,
              Usage("splice", "the word list " + Path("tool/Ninshiki.csv") + " has no word 走って"),
              {{main, header}}},
             {"no word list",
              {"splice", main, "--word", "歌って", "--words", "none.csv"},
              1,
              {Failed(kMsgWordFileFailed, "none.csv")},
              {{main, header}}},
             {"no song program",
              {"splice", main, "--number", "30", "--program", "none.BIN"},
              1,
              {Failed(kMsgBinaryReadFailed, "none.BIN")},
              {{main, header}}},
             {"an empty song program",
              {"splice", main, "--number", "30", "--program", "empty.BIN"},
              1,
              {Failed(kMsgBinaryReadFailed, "empty.BIN", "empty")},
              {{main, header}}},
             {"a song program longer than the buffer holds",
              {"splice", main, "--number", "30", "--program", "long.BIN"},
              1,
              {Failed(kMsgBinaryReadFailed, "long.BIN",
                      "the song program is longer than 10000 bytes")},
              {{main, header}}},
             {"no main program",
              {"splice", "nocard/STARTUP.BIN", "--number", "30"},
              1,
              {Failed(kMsgBinaryReadFailed, "nocard/STARTUP.BIN")},
              {}},
             {"a folder named STARTUP.BIN",
              {"splice", "card/dir/STARTUP.BIN", "--number", "30"},
              1,
              {Failed(kMsgBinaryReadFailed, "card/dir/STARTUP.BIN")},
              {}},
             {"not named STARTUP.BIN",
              {"splice", "card/MAIN.BIN", "--number", "30"},
              2,
              Usage("splice", "the robot's main program is a file named STARTUP.BIN"),
              {}},
             {"neither number nor word",
              {"splice", main},
              2,
              Usage("splice", "give --number N or --word TEXT"),
              {{main, header}}},
             {"both number and word",
              {"splice", main, "--number", "30", "--word", "歌って"},
              2,
              Usage("splice", "give --number N or --word TEXT, not both"),
              {{main, header}}},
             {"jukebox and a program",
              {"splice", main, "--number", "30", "--jukebox", "--program", "x"},
              2,
              Usage("splice", "give --jukebox or --program FILE, not both"),
              {{main, header}}},
             {"overwrite and append",
              {"splice", main, "--number", "30", "--overwrite", "--append"},
              2,
              Usage("splice", "give --overwrite or --append, not both"),
              {{main, header}}},
         }},
        {measured,
         {
             {"the question of 111 left open",
              {"splice", main, "--number", "30"},
              3,
              {MessageText(kMsgOverwriteOrAppend)},
              {{main, measured}}},
             {"overwrite: a new header",
              {"splice", main, "--number", "30", "--overwrite"},
              0,
              {MessageText(kMsgProgramWritten)},
              {{main, With(With(measured, kA, Header(kA, 50)), kA + 9, Moved(kSingle, kA + 9))}},
              std::vector<std::string>{"number 30: in place at 0x2000 with a new header, room 50"}},
             {"append",
              {"splice", main, "--number", "30", "--append"},
              0,
              {MessageText(kMsgProgramWritten)},
              {{main, Appended(measured, kSingle)}}},
         }},
        {small,
         {
             {"the question of 112 left open",
              {"splice", main, "--number", "30"},
              3,
              {MessageText(kMsgDoesNotFit, sizeOfSingle, "3")},
              {{main, small}}},
             {"overwrite is no answer to 112",
              {"splice", main, "--number", "30", "--overwrite"},
              3,
              {MessageText(kMsgDoesNotFit, sizeOfSingle, "3")},
              {{main, small}}},
             {"append",
              {"splice", main, "--number", "30", "--append"},
              0,
              {MessageText(kMsgProgramWritten)},
              {{main, Appended(small, kSingle)}}},
         }},
        {overHandler,
         {
             {"the old program's room holds the dispatch code",
              {"splice", main, "--number", "30"},
              1,
              {Failed(kMsgProgramOpenFailed, main,
                      "the old program's room holds the word's own dispatch code, which the "
                      "program would write over; nothing was written")},
              {{main, overHandler}}},
         }},
    };
    for (const Group& g : groups) {
        RunAll(g.cases, [&] {
            WriteBytes(Path(main), g.before);
            WriteBytes(Path("empty.BIN"), {});
            WriteBytes(Path("long.BIN"), Bytes(10001, 0x83));
            fs::create_directories(Fs("card/dir/STARTUP.BIN"));
        });
    }
    // The robot maker's song program missing beside the tool: its full path, and where such
    // files belong.
    FreshCard();
    WriteBytes(Path(main), header);
    fs::remove(Fs("tool/VELM2/VELM_SONG.BIN"));
    testing::ProcessResult missing = Run({"splice", main, "--number", "30"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_TRUE(
        LinesMatch(Lines(missing.err),
                   {Failed(kMsgBinaryReadFailed, "tool/VELM2/VELM_SONG.BIN"), MakerFilesLine()}))
        << missing.err;
    EXPECT_EQ(ReadBytes(Path(main)), header);
    WriteBytes(Path("tool/VELM2/VELM_SONG.BIN"), kSingle);
    // A copy is kept before a splice writes, and only then.
    FreshCard();
    WriteBytes(Path(main), small);
    EXPECT_EQ(Run({"splice", main, "--number", "30"}).exit, 3);
    EXPECT_TRUE(KeptCopies().empty());
    EXPECT_EQ(Run({"splice", main, "--number", "30", "--append"}).exit, 0);
    ASSERT_EQ(KeptCopies().size(), 1u);
    EXPECT_EQ(ReadBytes(Path("tool/backups/" + KeptCopies()[0])), small);
    // Where no copy can be kept (a file stands where backups/ would be), the splice goes on and
    // says so.
    FreshCard();
    WriteBytes(Path(main), small);
    testing::WriteText(Path("tool/backups"), "not a folder");
    const testing::ProcessResult noCopy = Run({"splice", main, "--number", "30", "--append"});
    EXPECT_EQ(noCopy.exit, 0);
    EXPECT_EQ(Lines(noCopy.err),
              (std::vector<std::string>{"utaba-card: warning: no copy of " + Path(main) +
                                            " was kept in " + Path("tool/backups"),
                                        MessageText(kMsgProgramWritten)}));
    EXPECT_EQ(ReadBytes(Path(main)), Appended(small, kSingle));
    fs::remove(Fs("tool/backups"));
}

// A main image of 3 GiB (sparse): an appended program would start where a 32-bit operand cannot
// name it, so nothing is written, no copy is kept, and the failure says why.
TEST_F(CardTool, ASpliceNeverWritesAnAddressTheOperandCannotHold) {
    const std::string main = "card/STARTUP.BIN";
    WriteBytes(Path(main), MainImage([](auto& m) { m.Header(kA, 3); }));
    // Read while the file is still small; after resize_file the whole would be 3 GiB.
    const Bytes head = ReadBytes(Path(main));
    // 3221225472, above 2147483647, the largest int32_t. The shift is done in uintmax_t because it
    // would overflow a 32-bit int.
    const uintmax_t size = uintmax_t{3} << 30;
    fs::resize_file(Fs(main), size);
    const testing::ProcessResult r = Run({"splice", main, "--number", "30", "--append"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(LinesMatch(Lines(r.err), {Failed(kMsgProgramOpenFailed, main)})) << r.err;
    EXPECT_TRUE(r.out.empty());
    // The size shows that nothing was appended, and the compare of the first bytes below that the
    // dispatch code was not changed. The zeros behind them are not read.
    EXPECT_EQ(fs::file_size(Fs(main)), size);
    std::ifstream in(Fs(main), std::ios::binary);
    Bytes start(head.size());
    in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, head);
    EXPECT_TRUE(KeptCopies().empty());
}

// In place near 2 GiB: the program itself is in reach, its shadow copy at the file's end is not,
// and the failure says that.
TEST_F(CardTool, AnInPlaceSpliceNear2GiBSaysItsCopyIsOutOfReach) {
    const std::string main = "card/STARTUP.BIN";
    constexpr int32_t nearTop = 0x7FFFFFF0;
    WriteBytes(Path(main), testing::StandardMainImage(30, nearTop).bytes());
    fs::resize_file(Fs(main), uint64_t(nearTop) + 9);
    {
        std::fstream out(Fs(main), std::ios::in | std::ios::out | std::ios::binary);
        const Bytes h = Header(nearTop, 100);
        out.seekp(nearTop);
        out.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
    }
    const testing::ProcessResult r = Run({"splice", main, "--number", "30"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(LinesMatch(
        Lines(r.err),
        {Failed(kMsgProgramOpenFailed, main,
                "the program is written over the old one by way of a copy at the file's end, "
                "which would start 2 GiB or more into the file, beyond what the dispatch operand "
                "can name; nothing was written")}))
        << r.err;
    EXPECT_EQ(fs::file_size(Fs(main)), uint64_t(nearTop) + 9);
    EXPECT_TRUE(KeptCopies().empty());
}

TEST_F(CardTool, RestorePutsAKeptCopyBack) {
    const std::string main = "card/STARTUP.BIN";
    const Bytes before = MainImage([](auto& m) { m.Header(kA, 3); });
    WriteBytes(Path(main), before);
    testing::ProcessResult r = Run({"restore", main});
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(r.out.empty()) << "no copies yet";
    EXPECT_FALSE(r.err.empty());

    ASSERT_EQ(Run({"splice", main, "--number", "30", "--append"}).exit, 0);
    const Bytes spliced = ReadBytes(Path(main));
    ASSERT_NE(spliced, before);
    r = Run({"restore", main, "--list"});
    EXPECT_EQ(r.exit, 0);
    const std::vector<std::string> listed = Lines(r.out);
    ASSERT_EQ(listed.size(), 1u);
    const std::string copy = KeptCopies().at(0);
    // When (UTC), its size, the file it copies, the copy.
    EXPECT_TRUE(LinesMatch(listed, {"20*"}));
    EXPECT_TRUE(listed[0].ends_with(" UTC\t" + std::to_string(before.size()) + " bytes\t" +
                                    Path(main) + "\t" + Path("tool/backups/" + copy)))
        << listed[0];

    r = Run({"restore", main, "--from", copy});
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(ReadBytes(Path(main)), before);
    // The spliced file that was replaced is kept too: the restore can be undone.
    ASSERT_EQ(KeptCopies().size(), 2u);
    EXPECT_EQ(ReadBytes(Path("tool/backups/" + KeptCopies()[1])), spliced);
    r = Run({"restore", main, "--from", Path("tool/backups/" + KeptCopies()[1])});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(ReadBytes(Path(main)), spliced);
    // A copy of another file is not put back in its place.
    WriteBytes(Path("card/SONG_DATA.BIN"), Bytes(16, 1));
    r = Run({"restore", "card/SONG_DATA.BIN", "--from", copy});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(LinesMatch(Lines(r.err), {Failed(kMsgWriteFailed, "card/SONG_DATA.BIN")})) << r.err;
    EXPECT_EQ(ReadBytes(Path("card/SONG_DATA.BIN")), Bytes(16, 1));
    // Without a file, every copy with the name of the file it copies.
    r = Run({"restore", "--list"});
    EXPECT_EQ(r.exit, 0);
    ASSERT_EQ(Lines(r.out).size(), KeptCopies().size());
    EXPECT_NE(Lines(r.out)[0].find(" bytes\t" + Path(main) + "\t"), std::string::npos) << r.out;

    RunAll(
        {
            {"a copy that is not there",
             {"restore", main, "--from", "none"},
             1,
             {MessageText(kMsgFileErrorBase + 2, Path("tool/backups/none"))},
             {{main, before}}},
            {"list and from",
             {"restore", main, "--list", "--from", "x"},
             2,
             Usage("restore", "give only one of --list, --newest and --from COPY"),
             {{main, before}}},
            {"no file",
             {"restore"},
             2,
             Usage("restore", "give the file to put back (STARTUP.BIN, a record, ...)"),
             {}},
        },
        [&] { WriteBytes(Path(main), before); });
}

// The copies of a card's file follow the card to another path: listed there with the path they
// were made of, and the newest put back. Copies of the older naming (local time, a hash of the
// full path) are put back at that path.
TEST_F(CardTool, KeptCopiesFollowTheCard) {
    const std::string main = "card/STARTUP.BIN";
    const Bytes before = MainImage([](auto& m) { m.Header(kA, 3); });
    WriteBytes(Path(main), before);
    ASSERT_EQ(Run({"splice", main, "--number", "30", "--append"}).exit, 0);
    const Bytes once = ReadBytes(Path(main));
    ASSERT_EQ(Run({"splice", main, "--number", "30", "--append"}).exit, 0);
    const Bytes twice = ReadBytes(Path(main));
    ASSERT_EQ(KeptCopies().size(), 2u);
    fs::create_directories(Fs("mnt"));
    fs::rename(Fs("card"), Fs("mnt/card"));
    const std::string moved = "mnt/card/STARTUP.BIN";

    testing::ProcessResult r = Run({"restore", moved, "--list"});
    EXPECT_EQ(r.exit, 0);
    const std::vector<std::string> listed = Lines(r.out);
    ASSERT_EQ(listed.size(), 2u) << r.out << r.err;
    EXPECT_NE(listed[0].find(std::to_string(once.size()) + " bytes\t" + Path(main) + "\t"),
              std::string::npos)
        << listed[0];
    r = Run({"restore", moved, "--newest"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(ReadBytes(Path(moved)), once);
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"restored " + Path(moved) + " from " +
                                                      Path("tool/backups/" + KeptCopies()[1])}));
    // The file just replaced is now the newest copy: --newest again undoes the restore.
    ASSERT_EQ(Run({"restore", moved, "--newest"}).exit, 0);
    EXPECT_EQ(ReadBytes(Path(moved)), twice);

    // A copy named as before: local time and the hash of the full path it was made of.
    uint32_t hash = 2166136261u;
    for (unsigned char c : Path(moved)) {
        hash ^= c;
        hash *= 16777619u;
    }
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(hash));
    fs::remove_all(Fs("tool/backups"));
    fs::create_directories(Fs("tool/backups"));
    WriteBytes(Path("tool/backups/20261222-071502-123-" + std::string(tag) + "-STARTUP.BIN"),
               before);
    r = Run({"restore", moved, "--newest"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(ReadBytes(Path(moved)), before);

    RunAll({
        {"no copies of it",
         {"restore", "card/SONG_NO.BIN", "--newest"},
         1,
         {"utaba-card restore: no kept copies of " + Path("card/SONG_NO.BIN") + " in " +
          Path("tool/backups")},
         {{"card/SONG_NO.BIN", std::nullopt}}},
        {"newest and from",
         {"restore", moved, "--newest", "--from", "x"},
         2,
         Usage("restore", "give only one of --list, --newest and --from COPY"),
         {}},
    });
}

TEST_F(CardTool, RestoreSaysWhenThereIsNothingToList) {
    const std::string main = "card/STARTUP.BIN";
    // Asking for the list must not create tool/backups: a plain file takes that name further down.
    testing::ProcessResult r = Run({"restore", main, "--list"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(Lines(r.err), (std::vector<std::string>{"utaba-card restore: no kept copies of " +
                                                      Path(main) + " in " + Path("tool/backups")}));
    // A folder of copies that cannot be read is a failure with its reason, not an empty list.
    testing::WriteText(Path("tool/backups"), "not a folder");
    r = Run({"restore", main, "--list"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(LinesMatch(Lines(r.err), {"utaba-card restore: " + Path("tool/backups") + ": *"}))
        << r.err;
}

// A card with two jukebox records (one without its sound), a short one beyond a count of 3,
// and a main program whose number 30 starts the song program and 31 an old program.
class InspectCard : public CardTool {
  protected:
    // The constructor of CardTool has run by now and left an empty card, so the files laid here
    // stay. RunAll calls FreshCard, which removes them; a table that needs them must call Lay in
    // its `prepare`.
    InspectCard() { Lay(); }
    void Lay() {
        WriteBytes(Path("card/SONG01.BIN"), Record({1, 10, 2, 0, 175, 70, 0}));
        WriteBytes(Path("card/SONG01.wav"), kOneSecond);
        WriteBytes(Path("card/SONG02.BIN"), Record({0, 20, 0, 25, 1, 2, 3}));
        // One byte short of a record, and so unreadable; its number 5 also lies beyond the count.
        WriteBytes(Path("card/SONG05.BIN"), Bytes(15, 0));
        // The count is 3, which makes song 3 missing and song 5 surplus.
        WriteBytes(Path("card/SONG_NO.BIN"), {0x00, 0x03});
        testing::MainImageBuilder image = testing::StandardMainImage(30);
        // The tool recognises the song program although its jump was moved from 5 to 0x200E, and
        // reports it as VELM_SONG.BIN.
        image.Header(kA, 200).Put(kA + 9, Moved(kSingle, kA + 9));
        // 31 gets code without a header at 0x3000, so its room is measured, 40, and no song
        // program is named for it.
        image.Dispatch(0x28200, 31, 0x1100)
            .DirectHandler(0x1100, 0x3000)
            .MeasuredProgram(0x3000, 40);
        WriteBytes(Path("card/STARTUP.BIN"), image.bytes());
    }
    // `path` as a JSON string.
    std::string J(const std::string& relative) const {
        std::string out = "\"";
        for (char c : Path(relative)) {
            // Windows paths hold backslashes, which JSON needs doubled. Control characters are not
            // handled, so the test's folder must not have any in its name.
            if (c == '\\' || c == '"')
                out += '\\';
            out += c;
        }
        return out + "\"";
    }
};

TEST_F(InspectCard, Json) {
    testing::ProcessResult r = Run({"inspect", "card", "--json"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    const std::string expected = R"({
  "records": [
    {
      "name": "SONG01.BIN",
      "path": )" + J("card/SONG01.BIN") +
                                 R"(,
      "readable": true,
      "read_error": null,
      "intro": 1,
      "song": 10,
      "outro": 2,
      "tempo": 30,
      "colour": {
        "name": "橙",
        "red": 175,
        "green": 70,
        "blue": 0
      },
      "sound": {
        "name": "SONG01.wav",
        "present": true,
        "read_error": null,
        "riff_wave": true,
        "length": 10
      },
      "length_matches_sound": true
    },
    {
      "name": "SONG02.BIN",
      "path": )" + J("card/SONG02.BIN") +
                                 R"(,
      "readable": true,
      "read_error": null,
      "intro": 0,
      "song": 20,
      "outro": 0,
      "tempo": 25,
      "colour": {
        "name": null,
        "red": 1,
        "green": 2,
        "blue": 3
      },
      "sound": {
        "name": "SONG02.wav",
        "present": false,
        "read_error": null,
        "riff_wave": false,
        "length": null
      },
      "length_matches_sound": true
    },
    {
      "name": "SONG05.BIN",
      "path": )" + J("card/SONG05.BIN") +
                                 R"(,
      "readable": false,
      "read_error": null,
      "sound": {
        "name": "SONG05.wav",
        "present": false,
        "read_error": null,
        "riff_wave": false,
        "length": null
      },
      "length_matches_sound": true
    }
  ],
  "count": {
    "read_error": null,
    "value": 3,
    "valid": true,
    "missing": [
      3
    ],
    "surplus": [
      5
    ]
  },
  "startup": {
    "path": )" + J("card/STARTUP.BIN") +
                                 R"(,
    "length": 167936,
    "dispatch": [
      {
        "number": 30,
        "word": "歌って",
        "operand_offset": 4107,
        "program": 8192,
        "room": 200,
        "room_measured": false,
        "song_program": "VELM_SONG.BIN"
      },
      {
        "number": 31,
        "word": "踊って",
        "operand_offset": 4363,
        "program": 12288,
        "room": 40,
        "room_measured": true,
        "song_program": null
      }
    ]
  },
  "half_written": []
}
)";
    EXPECT_EQ(r.out, expected);
}

TEST_F(InspectCard, TextAndRefusals) {
    testing::ProcessResult r = Run({"inspect", "card"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{
                  "SONG01.BIN",
                  "  intro 1, song 10, outro 2 (tenths of a second)",
                  "  tempo 30, eye colour 橙",
                  "  sound SONG01.wav: 10 (1.0 s)",
                  "SONG02.BIN",
                  "  intro 0, song 20, outro 0 (tenths of a second)",
                  "  tempo 25, eye colour 1,2,3",
                  "  sound SONG02.wav: missing",
                  "SONG05.BIN",
                  "  unreadable: not a record of 16 bytes",
                  "SONG_NO.BIN: 3 songs",
                  "  warning: missing SONG03.BIN",
                  "  warning: beyond the count: SONG05.BIN",
                  "STARTUP.BIN: 167936 bytes, 2 numbers with dispatch code",
                  "  number  operand   program    room  room from  song program    word",
                  "      30  0x100B    0x2000       200  header     VELM_SONG.BIN   歌って",
                  "      31  0x110B    0x3000        40  measured   -               踊って",
              }));
    // One file; the word list missing: 102, and no words.
    r = Run({"inspect", "card/STARTUP.BIN", "--words", "none.csv", "--json"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(LinesMatch(Lines(r.err), {Failed(kMsgWordFileFailed, "none.csv")})) << r.err;
    EXPECT_NE(r.out.find("\"records\": [],"), std::string::npos);
    EXPECT_NE(r.out.find("\"word\": null,"), std::string::npos);
    r = Run({"inspect", "card/SONG_NO.BIN"});
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"SONG_NO.BIN: 3 songs"}));
    RunAll({
        {"nothing there",
         {"inspect", "card/none.BIN"},
         1,
         {MessageText(kMsgFileErrorBase + 2, Path("card/none.BIN"))},
         {}},
        {"no path",
         {"inspect"},
         2,
         Usage("inspect", "give a card's folder or one of its files"),
         {}},
        {"an unknown option",
         {"inspect", "card", "--yaml"},
         2,
         Usage("inspect", "unknown option '--yaml'"),
         {}},
    });
}

}  // namespace
}  // namespace utaba
