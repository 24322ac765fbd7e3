#include "toolkit/file.h"

#include <gtest/gtest.h>

#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "toolkit/file_seam.h"
#include "toolkit/guard.h"

namespace utaba {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

TEST(File, OpensInThreeModes) {
    TempDir dir;
    const std::string path = dir.File("f.bin");
    CFile file;
    EXPECT_FALSE(file.Open(path, CFile::Mode::Read));
    EXPECT_EQ(file.LastOpenError(), FileErrorKind::FileNotFound);
    EXPECT_FALSE(file.Open(path, CFile::Mode::WriteExisting));  // never creates

    ASSERT_TRUE(file.Open(path, CFile::Mode::Create));
    file.Write("hello world", 11);
    file.Close();

    ASSERT_TRUE(file.Open(path, CFile::Mode::WriteExisting));  // neither creates nor cuts
    EXPECT_EQ(file.SeekToEnd(), 11u);
    file.Seek(6);
    file.Write("WORLD", 5);
    file.Close();
    EXPECT_EQ(ReadText(path), "hello WORLD");

    ASSERT_TRUE(file.Open(path, CFile::Mode::Read));
    char buf[32];
    EXPECT_EQ(file.Read(buf, sizeof buf), 11u);  // fewer at the end
    EXPECT_EQ(file.Read(buf, sizeof buf), 0u);
    file.Close();

    ASSERT_TRUE(file.Open(path, CFile::Mode::Create));  // cuts to 0
    file.Close();
    EXPECT_EQ(ReadText(path), "");
}

TEST(File, IsExclusiveWhileOpen) {
    TempDir dir;
    const std::string path = dir.File("f.bin");
    WriteText(path, "keep");
    CFile first;
    ASSERT_TRUE(first.Open(path, CFile::Mode::Read));
    CFile second;
    EXPECT_FALSE(second.Open(path, CFile::Mode::Create));
    EXPECT_EQ(second.LastOpenError(), FileErrorKind::SharingViolation);
    first.Close();
    EXPECT_EQ(ReadText(path), "keep");  // a refused create does not cut the file
    EXPECT_TRUE(second.Open(path, CFile::Mode::Read));
}

TEST(File, AFolderIsNoFile) {
    TempDir dir;
    CFile file;
    EXPECT_FALSE(file.Open(dir.path().string(), CFile::Mode::Read));
}

TEST(FileSeam, FailsTheChosenStepWithTheChosenKind) {
    TempDir dir;
    const std::string path = dir.File("f.bin");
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
            file.Seek(0);
            file.Write("ab", 2);
            file.Read(buf, 0);
            file.Close();
            ADD_FAILURE() << FileStepName(c.step) << " did not fail";
        } catch (const FileError& e) {
            EXPECT_EQ(e.kind, c.kind);
            EXPECT_EQ(e.path, path);
        }
    }
    FileFault openFault(FileStep::Open, FileErrorKind::AccessDenied, 2);
    ScopedFileFaults scope(openFault);
    CFile a, b;
    EXPECT_TRUE(a.Open(path, CFile::Mode::Read));
    a.Close();
    EXPECT_FALSE(b.Open(path, CFile::Mode::Read));
    EXPECT_EQ(b.LastOpenError(), FileErrorKind::AccessDenied);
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
    ASSERT_EQ(host.script().messages.size(), 1u);
    const MessageRequest& m = host.script().messages[0];
    EXPECT_EQ(m.textId, 61869);
    EXPECT_EQ(m.text, "/card/SONG_DATA.BIN へのアクセス中にディスクがいっぱいになりました。");
    EXPECT_EQ(m.icon, res::Icon::Error);
    EXPECT_EQ(m.buttons, res::Buttons::Ok);

    EXPECT_FALSE(RunGuarded(host, [] { throw std::bad_alloc(); }));
    EXPECT_EQ(host.script().messages.back().textId, res::kMsgOutOfMemory);
    EXPECT_TRUE(RunGuarded(host, [] {}));
}

TEST(CommandGuard, EveryKindHasItsText) {
    for (int kind = 1; kind <= 14; ++kind) {
        auto m = FileErrorMessage(FileError(static_cast<FileErrorKind>(kind), "P"));
        EXPECT_EQ(m.textId, 61856 + kind);
        EXPECT_NE(m.text.find("P"), std::string::npos) << kind;
    }
}

}  // namespace
}  // namespace utaba
