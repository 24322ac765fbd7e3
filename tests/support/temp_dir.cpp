/*
 * Gives each test a scratch folder of its own under the system's temporary directory, and
 * whole-file helpers to fill it and read it back. File() turns a name into a full UTF-8 path that
 * the helpers take. Text goes through the byte versions, so line ends are never translated. A
 * failed read or write throws std::runtime_error and so ends the test.
 */
#include "support/temp_dir.h"

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace utaba::testing {
namespace {

// Paths are UTF-8 texts, as everywhere in the program; on Windows a narrow std::filesystem path
// would be taken as the ANSI code page instead.
std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& p) {
    std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

}  // namespace

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("utaba-test-" + std::to_string(random() % 1000000000000ull));
        // create_directory returns false when the name is already taken, so another name is tried.
        // The folder kept is thus one that this object made, and the destructor may delete all of
        // it.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // With an error code remove_all does not throw on a file system error, which in a destructor
    // would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const {
    std::filesystem::path p = (path_ / FsPath(name)).make_preferred();
    // Only the parent folders are made. The file itself stays absent, so a test can check that a
    // command creates it.
    std::filesystem::create_directories(p.parent_path());
    return Utf8Of(p);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
    auto bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // This also catches a failed open, since writing to an unopened stream leaves it failed.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(FsPath(path));
}

std::vector<std::string> ListFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::vector<uint8_t>> FilesIn(const std::string& folder) {
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    std::map<std::string, std::vector<uint8_t>> files;
    for (const std::string& name : ListFiles(folder))
        files[name] = ReadBytes(folder + separator + name);
    return files;
}

}  // namespace utaba::testing
