// The settings file store over arbitrary file contents: reads of text and integers, and a write
// that must keep every other line of the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/temp_dir.h"
#include "toolkit/profile.h"

using namespace utaba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testing::TempDir dir;
    const std::string path = dir.File("Utaba.ini");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    testing::WriteText(path, bytes);

    for (const char* section : {"PROGRAM", "MODE", ""}) {
        for (const char* key : {"DATA_PATH", "COUNT", "MULTI", ""}) {
            if (GetProfileString(section, key, "def", path).size() > 259)
                __builtin_trap();
            GetProfileInt(section, key, 7, path);
        }
    }
    if (WriteProfileString("MODE", "COUNT", "12", path)) {
        if (GetProfileInt("MODE", "COUNT", 0, path) != 12)
            __builtin_trap();
    }
    return 0;
}
