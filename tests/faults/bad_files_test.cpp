// Files that are not what they seem: a FIFO, a device, a folder or a symbolic link where a file
// is expected, names with an invalid UTF-8 byte or a line break, very long paths, and word
// files in the wrong encoding or of no encoding at all. Each command ends with its ordinary
// failure (or its ordinary success) and changes nothing but what it is meant to write. A
// watchdog ends the test when a command hangs (a FIFO opened for reading blocks until a writer
// comes), so a hang fails the case that caused it instead of waiting for the suite's time-out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "faults/card_check.h"
#include "res/messages.h"
#include "res/templates.h"
#include "support/program_builders.h"
#include "support/program_folder.h"
#include "support/utf8_check.h"
#include "support/wav_builder.h"
#include "toolkit/settings_store.h"
#include "toolkit/text.h"

namespace utaba::faults {
namespace {

using namespace res;
using testing::ProgramFolder;
using testing::ReadBytes;
using testing::WriteBytes;
namespace fs = std::filesystem;

// Ends the process with the case's name when a command has not returned within a few
// seconds. Commands here take milliseconds; the margin is for slow, loaded machines.
class Watchdog {
  public:
    explicit Watchdog(const std::string& what) {
        std::snprintf(current_, sizeof current_, "hung: %s\n", what.c_str());
        std::signal(SIGALRM, [](int) {
            (void)!::write(2, current_, std::strlen(current_));
            _exit(1);
        });
        ::alarm(5);
    }
    ~Watchdog() { ::alarm(0); }

  private:
    static inline char current_[512];
};

// The files and links under a folder: a regular file by its size and a hash of its bytes, a
// link by its target.
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = it->path().string().substr(root.size());
        const auto st = it->symlink_status(ec);
        if (fs::is_symlink(st)) {
            tree[rel] = "link to " + fs::read_symlink(it->path(), ec).string();
        } else if (fs::is_regular_file(st)) {
            const auto bytes = ReadBytes(it->path().string());
            const std::string text(bytes.begin(), bytes.end());
            tree[rel] = std::to_string(bytes.size()) + " bytes, hash " +
                        std::to_string(std::hash<std::string>()(text));
        } else {
            tree[rel] = fs::is_directory(st) ? "folder" : "special";
        }
    }
    return tree;
}

class BadFiles : public ::testing::Test {
  protected:
    BadFiles() {
        WriteBytes(app.Beside("VELM2/VELM_SONG.BIN"), SongProgram());
        testing::WriteText(app.Beside("Ninshiki.csv"), "h\r\n32,song,a,b,30,c,d\r\n");
        WriteBytes(app.Card("STARTUP.BIN"),
                   testing::StandardMainImage(30).Header(OldProgramAt(), 200).bytes());
        WriteBytes(app.Card("SONG_DATA.BIN"), Bytes(16, 1));
        WriteBytes(app.Card("song.wav"), testing::WavFile(8000, 1, 64000));
        app.WriteSettings("[PROGRAM]\r\nDATA_PATH=" + app.Card("SONG_DATA.BIN") +
                          "\r\n[MODE]\r\nMULTI=0\r\nCOUNT=3\r\n");
    }

    std::string Root() const { return app.at.root; }
    void Choose(const std::string& path) { app.host->script().files.push_back(path); }
    void Pick(int number) { app.Pick(number); }
    std::vector<int> Shown() { return app.host->script().MessageIds(); }
    std::string Setting(const char* section, const char* key) {
        return GetProfileString(section, key, "(none)", app.iniPath());
    }

    // Runs `command` under the watchdog and returns the messages it showed; `changes` lists
    // the only entries of the folder (relative to it) that it may change.
    std::vector<int> Run(const std::string& what, const std::function<void()>& command,
                         const std::vector<std::string>& changes = {}) {
        auto before = Tree(Root());
        app.host->script().ClearRecord();
        {
            Watchdog dog(what);
            command();
        }
        auto after = Tree(Root());
        for (const std::string& rel : changes) {
            before.erase(rel);
            after.erase(rel);
        }
        // Copies kept of STARTUP.BIN come and go with each splice.
        for (auto* tree : {&before, &after})
            std::erase_if(*tree, [](const auto& e) { return e.first.find("/app/backups") == 0; });
        for (const auto& [rel, was] : before) {
            auto now = after.find(rel);
            if (now == after.end())
                ADD_FAILURE() << what << " removed " << rel;
            else if (now->second != was)
                ADD_FAILURE() << what << " changed " << rel << ": " << now->second;
        }
        for (const auto& [rel, is] : after) {
            if (!before.count(rel))
                ADD_FAILURE() << what << " made " << rel << ": " << is;
        }
        return Shown();
    }

    void Load(const std::string& path) {
        Choose(path);
        app.host->Click(kIdLoad);
    }
    void Write(const std::string& path) {
        Choose(path);
        app.host->Click(kIdWrite);
    }
    void Splice(const std::string& path) {
        Choose(path);
        Pick(30);
        app.host->Click(kIdWrite);
    }
    std::string Rel(const std::string& path) const { return path.substr(Root().size()); }

    ProgramFolder app;
};

using Messages = std::vector<int>;

// What is put where a file is expected.
struct Oddity {
    const char* name;
    std::function<void(const std::string& path)> make;
};

const Oddity kNotFiles[] = {
    {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
    {"a link to /dev/null", [](const std::string& p) { fs::create_symlink("/dev/null", p); }},
    {"a folder", [](const std::string& p) { fs::create_directory(p); }},
    {"a dangling link", [](const std::string& p) { fs::create_symlink(p + ".gone", p); }},
    {"a link to itself", [](const std::string& p) { fs::create_symlink(p, p); }},
};

TEST_F(BadFiles, WhatIsNoFileIsRefusedAtOpenWithTheCommandsOwnFailure) {
    app.Open();
    int n = 0;
    for (const Oddity& odd : kNotFiles) {
        SCOPED_TRACE(odd.name);
        const std::string tag = "odd" + std::to_string(++n);
        const std::string wav = app.Card(tag + ".wav");
        const std::string record = app.Card(tag + ".BIN");
        const std::string main = FolderOf(app.Card(tag + "/x")) + "/STARTUP.BIN";
        odd.make(wav);
        odd.make(record);
        odd.make(main);
        const std::string what = odd.name;
        EXPECT_EQ(Run(what + " as the WAV", [&] { Load(wav); }), Messages{kMsgSoundReadFailed});
        EXPECT_EQ(Run(what + " as a record to load", [&] { Load(record); }),
                  Messages{kMsgReadFailed});
        EXPECT_EQ(Run(what + " as the record to write", [&] { Write(record); }),
                  Messages{kMsgWriteFailed});
        EXPECT_EQ(Run(what + " as STARTUP.BIN", [&] { Splice(main); }),
                  Messages{kMsgBinaryReadFailed});
        app.host->script().dialogs.clear();
    }
    // The devices themselves, chosen by their own names: a record that reads without end and
    // one that swallows what is written.
    EXPECT_EQ(Run("/dev/zero as a record to load", [&] { Load("/dev/zero"); }),
              Messages{kMsgReadFailed});
    EXPECT_EQ(Run("/dev/null as the record to write", [&] { Write("/dev/null"); }),
              Messages{kMsgWriteFailed});
}

TEST_F(BadFiles, WhatIsNoFileBesideTheProgramIsRefusedToo) {
    for (const Oddity& odd : kNotFiles) {
        SCOPED_TRACE(odd.name);
        const std::string what = odd.name;
        // The song program and the word list.
        app.Open();
        fs::remove(app.Beside("VELM2/VELM_SONG.BIN"));
        odd.make(app.Beside("VELM2/VELM_SONG.BIN"));
        EXPECT_EQ(Run(what + " as the song program", [&] { Write(app.Card("STARTUP.BIN")); }),
                  Messages{kMsgBinaryReadFailed});
        fs::remove(app.Beside("VELM2/VELM_SONG.BIN"));
        WriteBytes(app.Beside("VELM2/VELM_SONG.BIN"), SongProgram());
        fs::remove(app.Beside("Ninshiki.csv"));
        odd.make(app.Beside("Ninshiki.csv"));
        EXPECT_EQ(Run(what + " as the word list", [&] { Splice(app.Card("STARTUP.BIN")); },
                      {Rel(app.Card("STARTUP.BIN")), Rel(app.iniPath())}),
                  (Messages{kMsgWordFileFailed, kMsgProgramWritten}));
        fs::remove(app.Beside("Ninshiki.csv"));
        testing::WriteText(app.Beside("Ninshiki.csv"), "h\r\n32,song,a,b,30,c,d\r\n");

        // The settings file: start-up takes the defaults, and closing leaves it as it is.
        fs::remove(app.iniPath());
        odd.make(app.iniPath());
        EXPECT_EQ(Run(what + " as Utaba.ini at start-up", [&] { app.Restart(); }), Messages{});
        EXPECT_EQ(app.state().dataPath, "");
        EXPECT_EQ(Run(what + " as Utaba.ini at close", [&] { app.host->Click(kIdCancel); }),
                  Messages{});
        std::error_code ec;
        fs::remove(app.iniPath(), ec);
        app.WriteSettings("[MODE]\r\nMULTI=0\r\n");
    }
}

// A link is followed, for reading and for writing: the file it leads to is the record, and
// the link stays a link.
TEST_F(BadFiles, ALinkToARecordIsFollowedForReadingAndWriting) {
    const std::string real = app.File("elsewhere/REAL.BIN");
    WriteBytes(real, {5, 0, 6, 0, 7, 0, 40, 0, 1, 0, 2, 0, 3, 0, 0, 0});
    const std::string link = app.Card("LINK.BIN");
    fs::create_symlink(real, link);
    app.Open();
    EXPECT_EQ(Run("a link to a record, loaded", [&] { Load(link); }, {Rel(app.iniPath())}),
              Messages{});
    EXPECT_EQ(app.host->GetText(kIdIntro), "5");
    app.host->Type(kIdIntro, "9");
    EXPECT_EQ(
        Run("a link to a record, written", [&] { Write(link); }, {Rel(real), Rel(app.iniPath())}),
        Messages{kMsgWriteDone});
    EXPECT_EQ(ReadBytes(real), (Bytes{9, 0, 6, 0, 7, 0, 40, 0, 1, 0, 2, 0, 3, 0, 0, 0}));
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(BadFiles, AFolderWithAnInvalidUtf8ByteIsAFolderLikeAnyOther) {
    app.Open();
    const std::string folder = app.File("card/caf\xE9/x");
    const std::string main = FolderOf(folder) + "/STARTUP.BIN";
    const Bytes image = ReadBytes(app.Card("STARTUP.BIN"));
    WriteBytes(main, image);
    // STARTUP.BIN there is spliced, not taken for a record.
    EXPECT_EQ(
        Run("STARTUP.BIN in caf\\xE9", [&] { Splice(main); }, {Rel(main), Rel(app.iniPath())}),
        Messages{kMsgProgramWritten});
    EXPECT_EQ(ReadBytes(main).size(), image.size());
    EXPECT_NE(ReadBytes(main), image);
    const std::string record = FolderOf(folder) + "/SONG_DATA.BIN";
    EXPECT_EQ(
        Run("a record in caf\\xE9", [&] { Write(record); }, {Rel(record), Rel(app.iniPath())}),
        Messages{kMsgWriteDone});
    EXPECT_EQ(ReadBytes(record).size(), 16u);
    EXPECT_EQ(Setting("PROGRAM", "DATA_PATH"), record);
}

TEST_F(BadFiles, AFolderWithALineBreakNeverReachesTheSettingsFile) {
    app.Open();
    const std::string record = app.File("card/x\n[MODE]\nMULTI=1/SONG_DATA.BIN");
    EXPECT_EQ(Run("a record in a folder with line breaks", [&] { Write(record); },
                  {Rel(record), Rel(app.iniPath())}),
              Messages{kMsgWriteDone});
    EXPECT_EQ(ReadBytes(record).size(), 16u);
    EXPECT_EQ(Setting("PROGRAM", "DATA_PATH"), app.Card("SONG_DATA.BIN"));
    EXPECT_EQ(Setting("MODE", "MULTI"), "0");
    EXPECT_EQ(Setting("MODE", "COUNT"), "3");
}

// A path of `length` bytes under the card: folders of 200 bytes (NAME_MAX is 255), then a
// short file name. Made with the *at calls, since the whole path may be too long for mkdir.
std::string LongPath(const std::string& card, size_t length, const std::string& name) {
    std::string path = card;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    while (path.size() + 1 + name.size() < length) {
        const size_t left = length - path.size() - 2 - name.size();
        const std::string part(std::min<size_t>(200, std::max<size_t>(left, 1)), 'd');
        ::mkdirat(dir, part.c_str(), 0755);
        int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(dir);
        dir = next;
        path += "/" + part;
    }
    ::close(dir);
    return path + "/" + name;
}

TEST_F(BadFiles, PathsOf4000And5000BytesWithShortNames) {
    app.Open();
    // 4000 bytes: within the system's limit, so the record is written; the settings keep the
    // path cut to their limit, and every other key.
    const std::string near = LongPath(app.Card(""), 4000, "SONG_DATA.BIN");
    ASSERT_EQ(near.size(), 4000u);
    EXPECT_EQ(Run("a record at 4000 bytes", [&] { Write(near); }, {Rel(near), Rel(app.iniPath())}),
              Messages{kMsgWriteDone});
    EXPECT_EQ(Setting("MODE", "COUNT"), "3");
    // 5000 bytes: beyond it; every command fails at its open.
    const std::string far = LongPath(app.Card(""), 5000, "SONG_DATA.BIN");
    const std::string farMain = far.substr(0, far.size() - 13) + "STARTUP.BIN";
    EXPECT_EQ(Run("a record at 5000 bytes", [&] { Write(far); }), Messages{kMsgWriteFailed});
    EXPECT_EQ(Run("a record to load at 5000 bytes", [&] { Load(far); }), Messages{kMsgReadFailed});
    EXPECT_EQ(Run("STARTUP.BIN at 5000 bytes", [&] { Splice(farMain); }),
              Messages{kMsgBinaryReadFailed});
}

// Splices through the picker and returns the picker's list of words.
std::vector<std::string> PickerWords(ProgramFolder& app) {
    std::vector<std::string> words;
    app.host->script().Pick(
        30, [&](testing::ScriptedHost& picker) { words = picker.control(kIdWordList).items; });
    app.host->script().files.push_back(app.Card("STARTUP.BIN"));
    app.host->Click(kIdWrite);
    return words;
}

TEST_F(BadFiles, WordFilesInUtf8OrOfBinaryGarbageGiveWordsOfValidText) {
    app.Open();
    std::mt19937 random(12);
    std::string garbage(64 * 1024, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random());
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"UTF-8", "h\r\n32,おはよう,,,12,,\r\n32,歌って,,,30,,\r\n"},
        {"binary garbage", garbage},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        testing::WriteText(app.Beside("Ninshiki.csv"), file.bytes);
        app.Restart();
        std::vector<std::string> words;
        std::vector<int> shown =
            Run(std::string("a word file in ") + file.name, [&] { words = PickerWords(app); },
                {Rel(app.Card("STARTUP.BIN")), Rel(app.iniPath())});
        EXPECT_EQ(shown, Messages{kMsgProgramWritten});
        EXPECT_LE(words.size(), 324u);
        for (const std::string& w : words)
            EXPECT_TRUE(testing::IsValidUtf8(w)) << w;
        if (std::string(file.name) == "UTF-8") {
            EXPECT_EQ(words.size(), 2u);
        }
    }
}

}  // namespace
}  // namespace utaba::faults
