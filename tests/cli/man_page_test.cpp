// The manual page of utaba-card, as man shows it: what its SEE ALSO section sends the reader to
// must be a page that the program brings (the pages beside it in the source, all of which the
// install lays out).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace utaba {
namespace {

namespace fs = std::filesystem;

const fs::path kPageFolder = fs::path(__FILE__).parent_path() / "../../src/platform/cli";

// The names in `section` set as page references: in bold (".B name", ".BR name ,", "\fBname\fR")
// or followed by a section number ("name(1)").
std::set<std::string> ReferencedPages(const std::vector<std::string>& section) {
    std::set<std::string> names;
    static const std::regex bold_line(R"(^\.BR?\s+"?([^\s",]+))");
    static const std::regex bold_inline(R"(\\fB([^\\]+)\\f[RP])");
    static const std::regex numbered(R"(([A-Za-z][\w.-]*)\([1-8]\))");
    for (const std::string& line : section) {
        std::smatch m;
        if (std::regex_search(line, m, bold_line))
            names.insert(m[1]);
        for (const std::regex* re : {&bold_inline, &numbered}) {
            for (auto it = std::sregex_iterator(line.begin(), line.end(), *re);
                 it != std::sregex_iterator(); ++it)
                names.insert((*it)[1]);
        }
    }
    return names;
}

TEST(ManPage, SeeAlsoNamesOnlyPagesThatExist) {
#ifdef _WIN32
    GTEST_SKIP() << "the manual page is installed on Linux only";
#endif
    std::set<std::string> pages;
    for (const fs::directory_entry& entry : fs::directory_iterator(kPageFolder)) {
        const std::string ext = entry.path().extension().string();
        if (ext.size() == 2 && ext[1] >= '1' && ext[1] <= '8')
            pages.insert(entry.path().stem().string());
    }
    ASSERT_TRUE(pages.count("utaba-card")) << kPageFolder;

    std::ifstream page(kPageFolder / "utaba-card.1");
    std::vector<std::string> seeAlso;
    bool inside = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH", 0) == 0)
            inside = line.find("SEE ALSO") != std::string::npos;
        else if (inside)
            seeAlso.push_back(line);
    }
    for (const std::string& name : ReferencedPages(seeAlso))
        EXPECT_TRUE(pages.count(name)) << "SEE ALSO names " << name << ", which has no page";
}

}  // namespace
}  // namespace utaba
