// The README and the pages of docs/ link to one another, to pictures and to files of the
// checkout: every such link leads somewhere, and every #anchor to a heading of its page (as
// GitHub names headings: lower case, punctuation dropped, blanks as hyphens, -1, -2 ... for
// repeats).
#include "support/test_pc.h"
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {
namespace fs = std::filesystem;

// The lines of a Markdown file outside its fenced code blocks.
std::vector<std::string> prose_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    bool code = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            code = !code;
            continue;
        }
        if (!code) out.push_back(line);
    }
    return out;
}

std::string slug(const std::string& heading) {
    std::string s;
    for (unsigned char c : heading) {
        if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80)
            s += char(std::tolower(c));
        else if (c == ' ')
            s += '-';
    }
    return s;
}

std::set<std::string> anchors(const fs::path& file) {
    std::set<std::string> out;
    std::map<std::string, int> seen;
    for (const std::string& line : prose_lines(read_file(file.string()))) {
        std::size_t hashes = line.find_first_not_of('#');
        if (hashes == 0 || hashes == std::string::npos || hashes > 6 || line[hashes] != ' ')
            continue;
        std::string base = slug(line.substr(hashes + 1));
        int n = seen[base]++;
        out.insert(n == 0 ? base : base + "-" + std::to_string(n));
    }
    return out;
}

TEST(DocsLinks, EveryLinkOfTheReadmeAndTheDocsLeadsSomewhere) {
    const fs::path top = GLYPHEX_SOURCE_DIR;
    std::vector<fs::path> files = {top / "README.md"};
    for (const auto& e : fs::directory_iterator(top / "docs"))
        if (e.path().extension() == ".md") files.push_back(e.path());
    ASSERT_GT(files.size(), 1u);
    const std::regex link(R"(\]\(([^)\s]+)\))");
    int checked = 0;
    for (const fs::path& file : files) {
        for (const std::string& line : prose_lines(read_file(file.string()))) {
            for (std::sregex_iterator m(line.begin(), line.end(), link), end; m != end; ++m) {
                std::string target = (*m)[1];
                if (std::regex_search(target, std::regex("^[a-z]+:"))) continue; // a URL
                std::string path = target.substr(0, target.find('#'));
                std::string anchor = target.find('#') == std::string::npos
                                         ? ""
                                         : target.substr(target.find('#') + 1);
                fs::path to = path.empty() ? file : file.parent_path() / path;
                ++checked;
                ASSERT_TRUE(fs::exists(to)) << file.filename() << ": " << target;
                if (anchor.empty()) continue;
                EXPECT_TRUE(anchors(to).count(anchor))
                    << file.filename() << ": " << target << " names no heading";
            }
        }
    }
    EXPECT_GT(checked, 0);
}
} // namespace
