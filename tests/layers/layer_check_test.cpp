// The layer check on a copy of src/ with planted files: it finds every include that reaches up a
// layer or across to a sibling or another front end, in any spelling the preprocessor takes, and
// nothing in comments or literals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "layers/layer_check.h"
#include "support/temp_dir.h"

namespace utaba::layers {
namespace {

namespace fs = std::filesystem;
using utaba::testing::ReadText;
using utaba::testing::TempDir;
using utaba::testing::WriteText;

std::vector<Layer> BuildTable() {
    const auto table = ParseTable(ReadText(UTABA_LAYER_TABLE));
    if (!table)
        throw std::runtime_error("the build's table of layers cannot be read");
    return *table;
}

// A copy of the real src/, which keeps to the layers.
class LayerCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy(UTABA_SOURCE_ROOT, root_, fs::copy_options::recursive);
        ASSERT_TRUE(CheckTree(root_, table_).empty()) << "the copy of src/ keeps to the layers";
    }

    // The lines of `file` (relative to the copy) that the check reports.
    std::vector<int> ReportedLines(const std::string& file) const {
        std::vector<int> lines;
        for (const Violation& v : CheckTree(root_, table_)) {
            if (v.file == file)
                lines.push_back(v.line);
        }
        return lines;
    }

    TempDir dir_;
    const fs::path root_ = dir_.path() / "src";
    const std::vector<Layer> table_ = BuildTable();
};

TEST_F(LayerCheck, FindsEveryIncludeThatBreaksTheDirectionAndNoOther) {
    const struct {
        const char* file;
        const char* text;
        std::vector<int> lines;  // the lines reported
    } cases[] = {
        // Up a layer, across to a sibling, into a front end, and between front ends.
        {"toolkit/planted.cpp",
         "#include \"toolkit/text.h\"\n#include \"dialogs/utaba_dlg.h\"\n",
         {2}},
        {"res/planted.h", "#pragma once\n#include \"toolkit/text.h\"\n", {2}},
        {"songdata/planted.cpp", "#include \"program/walk.h\"\n", {1}},
        {"program/planted.cpp", "#include \"recognition/word_list.h\"\n", {1}},
        {"dialogs/planted.cpp", "#include \"platform/qt/qt_app.h\"\n", {1}},
        // The commands stay below the dialogs, and utaba-card never reaches them.
        {"commands/planted.cpp",
         "#include \"program/splice.h\"\n#include \"dialogs/dialog.h\"\n",
         {2}},
        {"platform/cli/planted.cpp",
         "#include \"commands/command_ui.h\"\n#include \"dialogs/guard.h\"\n",
         {2}},
        // The operations reach no control and no dialog, and no command.
        {"songdata/planted.cpp", "#include \"dialogs/ninshiki_dlg.h\"\n", {1}},
        {"recognition/planted.cpp", "#include \"dialogs/dialog.h\"\n", {1}},
        {"program/planted.cpp",
         "#include \"dialogs/ddx.h\"\n#include \"commands/command_ui.h\"\n",
         {1, 2}},
        {"platform/qt/planted.cpp",
         "#include \"dialogs/utaba_dlg.h\"\n#include \"platform/cli/options.h\"\n",
         {2}},
        {"platform/cli/planted.cpp", "#include \"platform/win32/win32_dialog_host.h\"\n", {1}},
        {"platform/win32/figures/planted.cpp", "#include \"platform/qt/qt_app.h\"\n", {1}},
        // The system folders are the toolkit's.
        {"toolkit/posix/planted.cpp",
         "#include \"toolkit/file.h\"\n#include \"songdata/card_files.h\"\n",
         {2}},
        {"toolkit/win32/planted.h",
         "#include \"toolkit/win32/win32_api.h\"\n#include \"res/messages.h\"\n",
         {}},
        // Every spelling the preprocessor takes.
        {"program/planted.cpp", "  #  include   <dialogs/main_dialog_settings.h>\n", {1}},
        {"recognition/planted.cpp", "#include \"../dialogs/utaba_dlg.h\"\n", {1}},
        {"toolkit/planted.cpp", "#include \"dialogs/not_written_yet.h\"\n", {1}},
        {"toolkit/planted.cpp", "/* a */ # /* b */ include \"dialogs/utaba_dlg.h\"\n", {1}},
        {"toolkit/planted.cpp", "int a;\n#\\\ninclude \"dialogs/utaba_dlg.h\"\n", {2}},
        {"toolkit/planted.cpp",
         "/* one\ntwo\n*/\nconst char* r = R\"x(\n)x\";\n#include "
         "\"dialogs/main_dialog_settings.h\"\n",
         {6}},
        // Beside the file, and headers that are no layer's.
        {"dialogs/planted.cpp",
         "#include \"commands.h\"\n#include <QWidget>\n#include \"gtest/gtest.h\"\n",
         {}},
        // Not includes: comments, literals, a number with separators before a real include.
        {"toolkit/planted.cpp",
         "// #include \"dialogs/utaba_dlg.h\"\n"
         "/* #include \"dialogs/utaba_dlg.h\"\n#include \"dialogs/main_dialog_settings.h\" */\n"
         "const char* s = \"#include \\\"dialogs/utaba_dlg.h\\\"\";\n"
         "const char* r = R\"x(\n#include \"dialogs/utaba_dlg.h\"\n)x\";\n"
         "char c = '\"'; int n = 1'000; // \"\n"
         "#include \"toolkit/text.h\"\n",
         {}},
        {"toolkit/planted.cpp", "int n = 1'000;\n#include \"dialogs/utaba_dlg.h\"\n", {2}},
        // A source file in a folder that is no layer.
        {"platform/android/main.cpp", "int main() {}\n", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ":\n" + c.text);
        const fs::path file = root_ / c.file;
        fs::create_directories(file.parent_path());
        WriteText(file.string(), c.text);
        EXPECT_EQ(ReportedLines(c.file), c.lines);
        fs::remove(file);
    }
}

// The program that the build's test runs on src/, on the copy: it passes, and with one include
// planted it fails and names the file and the line.
TEST_F(LayerCheck, TheCheckProgramFailsOnAPlantedInclude) {
    const auto run = [&](std::string* output) {
        const std::string command = std::string("'") + UTABA_LAYER_CHECK + "' '" +
                                    UTABA_LAYER_TABLE + "' '" + root_.string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output->append(buffer, n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string output;
    EXPECT_EQ(run(&output), 0) << output;
    WriteText((root_ / "songdata/sound_file.cpp").string(),
              ReadText((root_ / "songdata/sound_file.cpp").string()) +
                  "#include \"dialogs/song_data.h\"\n");
    output.clear();
    EXPECT_EQ(run(&output), 1) << output;
    EXPECT_NE(output.find("/songdata/sound_file.cpp:"), std::string::npos) << output;
    EXPECT_NE(output.find("\"dialogs/song_data.h\" of dialogs"), std::string::npos) << output;
}

TEST(LayerTable, IsReadOrRefusedWhole) {
    const auto table = ParseTable("# layers\nres:\ntoolkit: res\n\nplatform/qt: res toolkit\n");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 3u);
    EXPECT_EQ((*table)[2].folder, "platform/qt");
    EXPECT_EQ((*table)[2].uses, (std::vector<std::string>{"res", "toolkit"}));
    for (const char* bad : {"toolkit res\n", "res:\nres:\n", "toolkit: res\n", "a b: res\nres:\n"})
        EXPECT_FALSE(ParseTable(bad)) << bad;
}

}  // namespace
}  // namespace utaba::layers
