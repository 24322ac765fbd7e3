// A temporary folder for a test, removed with everything in it when the object goes away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace utaba::testing {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The full path of `name` inside the folder (sub-folders are created as needed).
    std::string File(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
// The names of the entries of `folder`, sorted (sub-folders included, "." and ".." not).
std::vector<std::string> ListFiles(const std::string& folder);
// Every entry of `folder` by its name, with its bytes: what a test compares before and after.
std::map<std::string, std::vector<uint8_t>> FilesIn(const std::string& folder);

}  // namespace utaba::testing
