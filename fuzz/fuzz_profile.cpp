// The settings file format over arbitrary contents: reads of text and integers, and an edit
// that must be read back and keep every other key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/settings_store_text.h"

using namespace utaba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    for (const char* section : {"PROGRAM", "MODE", ""}) {
        for (const char* key : {"DATA_PATH", "COUNT", "MULTI", ""}) {
            if (auto value = FindProfileValue(content, section, key))
                ProfileValueToInt(*value);
        }
    }
    const std::string edited = SetProfileValue(content, "MODE", "COUNT", "12");
    if (FindProfileValue(edited, "MODE", "COUNT") != "12")
        __builtin_trap();
    if (FindProfileValue(edited, "PROGRAM", "DATA_PATH") !=
        FindProfileValue(content, "PROGRAM", "DATA_PATH"))
        __builtin_trap();
    return 0;
}
