// utaba-card's text as a Windows user's tools read it, with the Japanese code page (932): the
// bytes that a file or a pipe gets (what `type`, `more`, `findstr` and `for /f` read in the
// console's code page), and the characters that a real console shows, read back from its screen
// buffer. The tool runs as a child process, as from a command prompt.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/cli/console.h"
#include "res/messages.h"
#include "support/card_tool_lines.h"
#include "support/fixture_bytes.h"
#include "support/temp_dir.h"
#include "support/utf8_check.h"
#include "support/wav_builder.h"
#include "support/win32_process.h"
#include "toolkit/file.h"
#include "toolkit/text.h"
#include "toolkit/win32/win32_api.h"

namespace utaba {
namespace {

using testing::Lines;
using testing::ReadText;
using win32::Widen;

// 歌唱データの書込みに失敗しました。 in code page 932, written down byte by byte.
const std::string kWriteFailedCp932 =
    "\x89\xCC\x8F\xA5\x83\x66\x81\x5B\x83\x5E\x82\xCC\x8F\x91\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8"
    "\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42";
const std::string kWriteFailedUtf8 = "歌唱データの書込みに失敗しました。";

// Where the tool's standard output and standard error go.
enum class To { kFile, kPipe };

struct Output {
    int exit = -1;
    std::string out;
    std::string err;
};

// One argument quoted as the C runtime splits a command line (the tests' arguments hold no
// quotes).
HANDLE Inheritable(HANDLE handle) {
    ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

// Everything that `pipe` gives until its writers are gone.
std::string ReadAll(HANDLE pipe) {
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

// The console of this test program, made once: the tools that a test starts without
// DETACHED_PROCESS share it. The test's own output keeps going where it went.
HANDLE TestConsole() {
    static HANDLE screen = [] {
        const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
        const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
        ::FreeConsole();
        if (!::AllocConsole())
            return INVALID_HANDLE_VALUE;
        ::SetStdHandle(STD_INPUT_HANDLE, in);
        ::SetStdHandle(STD_OUTPUT_HANDLE, out);
        ::SetStdHandle(STD_ERROR_HANDLE, err);
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE screen =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
        // Wide enough that no line of the tests wraps.
        ::SetConsoleScreenBufferSize(screen, COORD{400, 100});
        return screen;
    }();
    return screen;
}

// The console's screen emptied, the cursor at its top left.
void ClearScreen(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(screen, &info);
    DWORD written = 0;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    ::FillConsoleOutputCharacterW(screen, L' ', cells, COORD{0, 0}, &written);
    ::SetConsoleCursorPosition(screen, COORD{0, 0});
}

// The rows of the screen above the cursor (and the cursor's row when it holds text), without
// their trailing blanks.
std::vector<std::string> ScreenLines(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(screen, &info);
    std::vector<std::string> lines;
    const SHORT rows = static_cast<SHORT>(info.dwCursorPosition.Y + 1);
    for (SHORT y = 0; y < rows; ++y) {
        std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
        DWORD got = 0;
        ::ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()),
                                      COORD{0, y}, &got);
        row.resize(got);
        row.erase(row.find_last_not_of(L' ') + 1);
        if (y + 1 < rows || !row.empty())
            lines.push_back(win32::Narrow(row));
    }
    return lines;
}

// Checks that `err` is one line that starts with `message` and ends in a line feed alone.
void ExpectOneLine(const std::string& err, const std::string& message) {
    EXPECT_EQ(err.rfind(message, 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
}

// A copy of utaba-card in a folder of its own, started as from a command prompt in that folder,
// with a card that holds one record (eye colour 青). UTABA_CARD_UTF8 is not set unless a case
// sets it.
class CardOnConsole : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::GetACP(), 932u);
        ::SetEnvironmentVariableW(L"UTABA_CARD_UTF8", nullptr);
        tool = dir.File("tool\\utaba-card.exe");
        std::filesystem::copy_file(std::filesystem::path(UTABA_CARD_EXE), tool);
        std::filesystem::create_directories(dir.path() / "card");
        const Output made =
            Run({"record", "card\\SONG_DATA.BIN", "--song", "30", "--colour", "青", "--utf8"});
        ASSERT_EQ(made.exit, 0) << made.err;
    }
    void TearDown() override { ::SetEnvironmentVariableW(L"UTABA_CARD_UTF8", nullptr); }

    // Starts the tool with `args` and standard output and error on `out` and `err`; its exit
    // status. `flags`: DETACHED_PROCESS for a tool without a console, 0 for one on this
    // program's console.
    int Start(const std::vector<std::string>& args, HANDLE out, HANDLE err, DWORD flags) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                  OPEN_EXISTING, 0, nullptr);
        const int code =
            testing::RunWithHandles(tool, args, dir.path().string(), in, out, err, flags);
        if (code == -1)
            ADD_FAILURE() << "utaba-card did not start: " << ::GetLastError();
        ::CloseHandle(in);
        return code;
    }

    // Runs the tool with its output going to files or pipes.
    Output Run(const std::vector<std::string>& args, To to = To::kFile,
               DWORD flags = DETACHED_PROCESS) {
        Output r;
        if (to == To::kFile) {
            const std::string outPath = dir.File("scratch\\stdout");
            const std::string errPath = dir.File("scratch\\stderr");
            SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
            auto create = [&](const std::string& path) {
                return ::CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            };
            HANDLE out = create(outPath);
            HANDLE err = create(errPath);
            r.exit = Start(args, out, err, flags);
            ::CloseHandle(out);
            ::CloseHandle(err);
            r.out = ReadText(outPath);
            r.err = ReadText(errPath);
            return r;
        }
        HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
        if (!::CreatePipe(&outRead, &outWrite, nullptr, 0) ||
            !::CreatePipe(&errRead, &errWrite, nullptr, 0)) {
            ADD_FAILURE() << "no pipe";
            return r;
        }
        // Both pipes are read while the tool runs, so that neither can fill up and block it.
        std::thread reader([&] { r.out = ReadAll(outRead); });
        r.exit = Start(args, Inheritable(outWrite), Inheritable(errWrite), flags);
        ::CloseHandle(outWrite);
        ::CloseHandle(errWrite);
        r.err = ReadAll(errRead);
        reader.join();
        ::CloseHandle(outRead);
        ::CloseHandle(errRead);
        return r;
    }

    // Runs the tool on this program's console, with `codePage` as the console's output code
    // page; what its screen then shows.
    std::vector<std::string> OnConsole(const std::vector<std::string>& args, UINT codePage) {
        const HANDLE screen = TestConsole();
        EXPECT_NE(screen, INVALID_HANDLE_VALUE) << "no console";
        EXPECT_TRUE(::SetConsoleOutputCP(codePage));
        ClearScreen(screen);
        Start(args, screen, screen, 0);
        ::SetConsoleOutputCP(932);
        return ScreenLines(screen);
    }

    testing::TempDir dir;
    std::string tool;
};

// A message to a file or a pipe: code page 932 by default, UTF-8 when asked for; one line that
// ends in a line feed alone either way. (The UTF-8 line, with the path and the system's reason
// where the tool adds them, is the reference.)
TEST_F(CardOnConsole, AMessageToAFileOrAPipeIsInTheCodePageOrInUtf8WhenAsked) {
    const Output reference = Run({"record", "nowhere\\SONG_DATA.BIN", "--utf8"});
    EXPECT_EQ(reference.exit, 1);
    ExpectOneLine(reference.err, kWriteFailedUtf8);
    const struct {
        const char* name;
        std::vector<std::string> args;
        const wchar_t* environment;
        To to;
        bool utf8;
    } cases[] = {
        {"to a file", {"record", "nowhere\\SONG_DATA.BIN"}, nullptr, To::kFile, false},
        {"to a pipe", {"record", "nowhere\\SONG_DATA.BIN"}, nullptr, To::kPipe, false},
        {"--utf8 before the command",
         {"--utf8", "record", "nowhere\\SONG_DATA.BIN"},
         nullptr,
         To::kFile,
         true},
        {"--utf8 after the command, to a pipe",
         {"record", "nowhere\\SONG_DATA.BIN", "--utf8"},
         nullptr,
         To::kPipe,
         true},
        {"UTABA_CARD_UTF8=1", {"record", "nowhere\\SONG_DATA.BIN"}, L"1", To::kFile, true},
        {"UTABA_CARD_UTF8=0", {"record", "nowhere\\SONG_DATA.BIN"}, L"0", To::kPipe, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::SetEnvironmentVariableW(L"UTABA_CARD_UTF8", c.environment);
        const Output r = Run(c.args, c.to);
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, c.utf8 ? reference.err : Utf8ToCp932(reference.err));
        ExpectOneLine(r.err, c.utf8 ? kWriteFailedUtf8 : kWriteFailedCp932);
        EXPECT_EQ(r.out, "");
    }
}

// Data on standard output: the text of inspect in code page 932 (the same text as with --utf8,
// converted), its JSON in UTF-8 whatever is asked for.
TEST_F(CardOnConsole, InspectWritesItsTextInTheCodePageAndItsJsonInUtf8) {
    const Output utf8 = Run({"inspect", "card\\SONG_DATA.BIN", "--utf8"});
    ASSERT_EQ(utf8.exit, 0) << utf8.err;
    ASSERT_NE(utf8.out.find("eye colour 青\n"), std::string::npos) << utf8.out;
    for (To to : {To::kFile, To::kPipe}) {
        const Output text = Run({"inspect", "card\\SONG_DATA.BIN"}, to);
        EXPECT_EQ(text.exit, 0);
        EXPECT_EQ(text.out, Utf8ToCp932(utf8.out));
        EXPECT_NE(text.out.find("eye colour \x90\xC2\n"), std::string::npos) << text.out;
        EXPECT_EQ(text.out.find('\r'), std::string::npos);

        for (bool utf8Flag : {false, true}) {
            SCOPED_TRACE(utf8Flag ? "--json --utf8" : "--json");
            std::vector<std::string> args{"inspect", "card\\SONG_DATA.BIN", "--json"};
            if (utf8Flag)
                args.push_back("--utf8");
            const Output json = Run(args, to);
            EXPECT_EQ(json.exit, 0);
            EXPECT_TRUE(testing::IsValidUtf8(json.out));
            EXPECT_NE(json.out.find("\"name\": \"青\""), std::string::npos) << json.out;
            EXPECT_EQ(json.err, "");
        }
    }
}

// A character that code page 932 lacks shows as its default character, "?", not as a
// look-alike ("e") and not as nothing.
TEST_F(CardOnConsole, ACharacterTheCodePageLacksBecomesAQuestionMark) {
    const Output r = Run({"inspect", "missing-é.BIN"}, To::kPipe);
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("\\missing-?.BIN"), std::string::npos) << r.err;
    EXPECT_EQ(Cp932ToUtf8(r.err).find("missing-e"), std::string::npos);
}

// With a console, its output code page decides what a file gets, also when the console's code
// page is not the system's.
TEST_F(CardOnConsole, AFileGetsTheCodePageOfTheConsole) {
    ASSERT_NE(TestConsole(), INVALID_HANDLE_VALUE);
    const Output reference = Run({"record", "nowhere\\SONG_DATA.BIN", "--utf8"});
    for (UINT codePage : {932u, 65001u}) {
        SCOPED_TRACE(codePage);
        ASSERT_TRUE(::SetConsoleOutputCP(codePage));
        const Output r = Run({"record", "nowhere\\SONG_DATA.BIN"}, To::kFile, 0);
        ::SetConsoleOutputCP(932);
        EXPECT_EQ(r.err, codePage == 932 ? Utf8ToCp932(reference.err) : reference.err);
        ExpectOneLine(r.err, codePage == 932 ? kWriteFailedCp932 : kWriteFailedUtf8);
    }
}

// On a real console the text shows as it is, line by line, whatever the console's code page
// (437 has no Japanese characters) and whatever --utf8 says.
TEST_F(CardOnConsole, AConsoleShowsTheTextInEveryCodePage) {
    const Output message = Run({"record", "nowhere\\SONG_DATA.BIN", "--utf8"});
    const Output text = Run({"inspect", "card\\SONG_DATA.BIN", "--utf8"});
    ASSERT_EQ(text.exit, 0);
    for (UINT codePage : {932u, 437u}) {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(OnConsole({"record", "nowhere\\SONG_DATA.BIN"}, codePage), Lines(message.err));
        EXPECT_EQ(OnConsole({"record", "nowhere\\SONG_DATA.BIN", "--utf8"}, codePage),
                  Lines(message.err));
        EXPECT_EQ(OnConsole({"inspect", "card\\SONG_DATA.BIN"}, codePage), Lines(text.out));
    }
}

// The names in `folder` of the new files that a copy to `name` makes beside it.
bool HoldsCopyInProgress(const std::string& folder, const std::string& name) {
    for (const std::string& entry : ListFolder(folder)) {
        if (entry.rfind("~" + name + ".", 0) == 0)
            return true;
    }
    return false;
}

// Accepts Ctrl-C in this test program when a test sends it to the whole console. It stays in
// place afterwards: this program's share of the event may come later than the tool's.
BOOL WINAPI IgnoreCtrlC(DWORD event) {
    return event == CTRL_C_EVENT;
}

// Ctrl-C in the middle of a large sound copy, sent as the key sends it, to every program of the
// console: the copy stops, its new file is removed, and the tool says why and ends with its
// failure; the card is as it was, byte for byte. (Wine refuses to send Ctrl-Break, and ends a
// program whose console window is closed at once, so neither is tried here.)
TEST_F(CardOnConsole, CtrlCStopsTheCopyAndLeavesTheCardAsItWas) {
    ASSERT_NE(TestConsole(), INVALID_HANDLE_VALUE);
    // 256 MB of sound, so that the copy is still going when the key comes.
    const std::string big = dir.File("big.wav");
    constexpr uint32_t kData = 256u << 20;
    testing::WriteBytes(big, testing::WavHeader(kData + 36, 176400, 44));
    std::filesystem::resize_file(std::filesystem::path(Widen(big)), kData + 44);
    const std::string card = dir.File("card");
    const auto before = testing::FilesIn(card);

    const std::string errPath = dir.File("scratch\\stderr");
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE err = ::CreateFileW(Widen(errPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(err, INVALID_HANDLE_VALUE);
    std::wstring line = testing::CommandLineOf(
        tool, {"record", "card\\SONG_DATA.BIN", "--sound", "big.wav", "--utf8"});
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = err;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    const std::wstring folder = dir.path().wstring();
    // On this program's console, in its process group, as a tool started from its prompt.
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 folder.c_str(), &si, &pi))
        << ::GetLastError();
    ::CloseHandle(err);
    ::CloseHandle(pi.hThread);
    // The key comes once the copy's new file is on the card: while the bytes go over, or while
    // they are flushed and read back.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!HoldsCopyInProgress(card, "VELM_SONG.wav") &&
           ::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT &&
           std::chrono::steady_clock::now() < deadline)
        ::Sleep(1);
    ::SetConsoleCtrlHandler(&IgnoreCtrlC, TRUE);
    EXPECT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
    const DWORD waited = ::WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    if (waited == WAIT_TIMEOUT)
        ::TerminateProcess(pi.hProcess, 99);
    ::CloseHandle(pi.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(code, 1u);
    const std::string said = ReadText(errPath);
    EXPECT_EQ(Lines(said),
              std::vector<std::string>{cli::MessageText(res::kMsgSoundCopyFailed) + ": " +
                                       dir.File("card\\VELM_SONG.wav") + ": interrupted by Ctrl-C"})
        << said;
    EXPECT_EQ(testing::FilesIn(card), before);
}

}  // namespace
}  // namespace utaba
