// The word list reader over arbitrary bytes: every piece of a line is parsed, and the whole file
// is read into a working state and shown in a picker.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/song_data.h"
#include "recognition/ninshiki_dlg.h"
#include "recognition/word_list.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "toolkit/app_paths.h"

using namespace utaba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testing::TempDir dir;
    static const bool once = [] {
        OverrideExecutablePath(dir.File("Utaba"));
        return true;
    }();
    (void)once;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    ParsedWord word;
    ParseWordLine(bytes.substr(0, kWordLinePiece), word);

    testing::WriteText(dir.File(kWordFileName), bytes);
    CSongData state;
    CNinshikiDlg picker(&state, 23);
    testing::ScriptedHost host(res::kPickerDialog);
    host.Open(picker);
    if (state.wordCount < 0 || state.wordCount > kWordCapacity)
        __builtin_trap();
    if (host.GetCount(res::kIdWordList) != state.wordCount)
        __builtin_trap();
    return 0;
}
