/*
 * Makes chosen file steps fail on purpose and checks how the failure travels. A failed open comes
 * back as a FileResult, while a later step throws FileError with the kind and path. RunGuarded
 * then turns what a command throws into a message box, which the scripted host records for the
 * test to read.
 */
#include "toolkit/file.h"

#include <gtest/gtest.h>

#include "dialogs/guard.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "toolkit/file_seam.h"

namespace utaba {
namespace {

using testing::TempDir;
using testing::WriteText;

// The file class on the real system is tested in file_system_test.cpp; here its seam and the
// command guard that reports its errors.

TEST(FileSeam, FailsTheChosenStepWithTheChosenKind) {
    TempDir dir;
    const std::string path = dir.File("f.bin");
    // The file must exist beforehand, because WriteExisting creates none.
    WriteText(path, "0123456789");
    struct Case {
        FileStep step;
        FileErrorKind kind;
    };
    for (Case c : {Case{FileStep::Read, FileErrorKind::HardIO},
                   Case{FileStep::Write, FileErrorKind::DiskFull},
                   Case{FileStep::Seek, FileErrorKind::BadSeek},
                   Case{FileStep::Close, FileErrorKind::AccessDenied}}) {
        FileFault fault(c.step, c.kind);
        ScopedFileFaults scope(fault);
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::Mode::WriteExisting));
        try {
            char buf[4];
            // The steps run until the chosen one throws: with a Write fault, Seek passes and Read
            // and Close are never reached.
            file.Seek(0);
            file.Write("ab", 2);
            // Even a read of zero bytes has to count as a step, or the Read case would reach
            // ADD_FAILURE.
            file.Read(buf, 0);
            file.Close();
            ADD_FAILURE() << FileStepName(c.step) << " did not fail";
        } catch (const FileError& e) {
            EXPECT_EQ(e.kind, c.kind);
            EXPECT_EQ(e.path, path);
        }
    }
    // The 2 picks the second open: a opens normally and b is refused. The refused open is still
    // recorded, hence three steps.
    FileFault openFault(FileStep::Open, FileErrorKind::AccessDenied, 2);
    ScopedFileFaults scope(openFault);
    CFile a, b;
    EXPECT_TRUE(a.Open(path, CFile::Mode::Read));
    a.Close();
    const FileResult refused = b.Open(path, CFile::Mode::Read);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.kind, FileErrorKind::AccessDenied);
    EXPECT_EQ(openFault.Steps().size(), 3u);  // open, close, open
}

TEST(CommandGuard, ShowsTheFileErrorTextWithThePath) {
    testing::ScriptedHost host(res::kMainDialog);
    bool ranOn = false;
    EXPECT_FALSE(RunGuarded(host, [&] {
        throw FileError(FileErrorKind::DiskFull, "/card/SONG_DATA.BIN");
        ranOn = true;
    }));
    EXPECT_FALSE(ranOn);
    // Stops the test here if no box was shown, since messages[0] would then be out of range.
    ASSERT_EQ(host.script().messages.size(), 1u);
    const MessageRequest& m = host.script().messages[0];
    EXPECT_EQ(m.textId, 61869);
    EXPECT_EQ(m.text, "/card/SONG_DATA.BIN へのアクセス中にディスクがいっぱいになりました。");
    EXPECT_EQ(m.icon, res::Icon::Error);
    EXPECT_EQ(m.buttons, res::Buttons::Ok);

    EXPECT_FALSE(RunGuarded(host, [] { throw std::bad_alloc(); }));
    // The first box is still in the record, so the new one is the last.
    EXPECT_EQ(host.script().messages.back().textId, res::kMsgOutOfMemory);
    EXPECT_TRUE(RunGuarded(host, [] {}));
}

TEST(CommandGuard, EveryKindHasItsText) {
    for (int kind = 1; kind <= 14; ++kind) {
        auto m = FileErrorMessage(FileError(static_cast<FileErrorKind>(kind), "P"));
        // Text numbers follow the kinds: DiskFull, whose text is 61869 above, is kind 13.
        EXPECT_EQ(m.textId, 61856 + kind);
        EXPECT_NE(m.text.find("P"), std::string::npos) << kind;
    }
}

}  // namespace
}  // namespace utaba
