// utaba_layer_check TABLE ROOT: checks every include under ROOT (src/) against the table of layers
// that the build writes from cmake/layers.cmake. Prints each include that breaks the direction of
// the layers as "ROOT/file:line: error: ..." and exits 1; exits 0 when there is none, 2 when the
// table cannot be read.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "layers/layer_check.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: utaba_layer_check TABLE ROOT\n");
        return 2;
    }
    std::ifstream file(argv[1]);
    std::ostringstream text;
    text << file.rdbuf();
    const auto table = utaba::layers::ParseTable(text.str());
    if (!file || !table || table->empty()) {
        std::fprintf(stderr, "utaba_layer_check: %s is no table of layers\n", argv[1]);
        return 2;
    }
    const std::filesystem::path root = std::filesystem::absolute(argv[2]).lexically_normal();
    if (!std::filesystem::is_directory(root)) {
        std::fprintf(stderr, "utaba_layer_check: %s is no folder\n", argv[2]);
        return 2;
    }
    const auto violations = utaba::layers::CheckTree(root, *table);
    for (const auto& v : violations) {
        std::printf("%s/%s:%d: error: %s\n", argv[2], v.file.c_str(), v.line, v.message.c_str());
    }
    if (!violations.empty())
        return 1;
    std::printf("utaba_layer_check: every include of %s keeps to the direction of the layers\n",
                argv[2]);
    return 0;
}
