// Each command's manual page (and docs/running.md for glyphex) names the options of the
// command's table, and no others: an option added to a parser and its --help without a word
// in the page fails here, as does a page that still describes an option the command has lost.
#include "app/glyphex_options.h"
#include "app/render_options.h"
#include "fliptx/options.h"
#include "support/test_pc.h"
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace {
// An option by the name before any "=": --eol=crlf and --eol=lf are both --eol.
std::string stem(const std::string& name) {
    return name.substr(0, name.find('='));
}

template <std::size_t N> std::set<std::string> table_options(const Option (&table)[N]) {
    std::set<std::string> out;
    for (const std::string& name : option_names(table)) out.insert(stem(name));
    return out;
}

// The options that `text` names: --name or -n after a blank, a quote or a backquote.
void add_options(const std::string& text, std::set<std::string>& out) {
    static const std::regex option(R"((^|[\s"`])(--?[a-z][a-z0-9-]*))");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        out.insert((*it)[2]);
}

// The options that the tags of the section's paragraphs (the line after each .TP) name.
std::set<std::string> page_options(const std::string& page, const std::string& section) {
    std::istringstream lines(page);
    std::string line;
    bool inside = false, tag = false;
    std::set<std::string> out;
    while (std::getline(lines, line)) {
        if (line.rfind(".SH", 0) == 0) inside = line == ".SH " + section;
        if (!inside) continue;
        if (tag) add_options(std::regex_replace(line, std::regex(R"(\\-)"), "-"), out);
        tag = line == ".TP";
    }
    return out;
}

// The options that the first column of the table at the top of a Markdown page names.
std::set<std::string> table_column_options(const std::string& page) {
    std::istringstream lines(page);
    std::string line;
    std::set<std::string> out;
    while (std::getline(lines, line) && line.rfind("## ", 0) != 0)
        if (line.rfind("| `", 0) == 0) add_options(line.substr(2, line.find(" | ", 2) - 2), out);
    return out;
}

TEST(ManualOptions, EachPageNamesTheOptionsOfItsCommandsTable) {
    const std::string source = GLYPHEX_SOURCE_DIR;
    const std::string glyphex = read_file(source + "/docs/man/glyphex.1");
    const std::string fliptx = read_file(source + "/docs/man/fliptx.1");
    struct Case {
        const char* command;
        std::set<std::string> page, table;
    };
    const Case cases[] = {
        {"glyphex", page_options(glyphex, "OPTIONS"), table_options(glyphex_options::TABLE)},
        {"glyphex render", page_options(glyphex, "RENDER"), table_options(render_options::TABLE)},
        {"fliptx", page_options(fliptx, "OPTIONS"), table_options(fliptx_options::TABLE)},
        {"glyphex (docs/running.md)", table_column_options(read_file(source + "/docs/running.md")),
         table_options(glyphex_options::TABLE)},
    };
    for (const Case& c : cases) {
        const std::set<std::string>& page = c.page;
        ASSERT_FALSE(page.empty()) << c.command;
        for (const std::string& name : c.table)
            EXPECT_TRUE(page.count(name)) << c.command << ": the page lacks " << name;
        for (const std::string& name : page)
            EXPECT_TRUE(c.table.count(name))
                << c.command << ": the page names " << name << ", which the command does not take";
    }
}

// --help shows every option of the table that has a text: a list of options that --help
// does not print would hide them.
TEST(OptionTables, HelpShowsEveryOptionOfTheTable) {
    struct Case {
        std::vector<std::string> command;
        std::vector<std::string> options;
    };
    auto shown = [](const auto& table) {
        std::vector<std::string> out;
        for (const Option& option : table)
            if (!option.names.empty() && !option.help.empty())
                out.emplace_back(option.names.substr(0, option.names.find(' ')));
        return out;
    };
    const Case cases[] = {
        {{GLYPHEX_BINARY, "--help"}, shown(glyphex_options::TABLE)},
        {{GLYPHEX_BINARY, "render", "--help"}, shown(render_options::TABLE)},
        {{FLIPTX_BINARY, "--help"}, shown(fliptx_options::TABLE)},
    };
    for (const Case& c : cases) {
        ChildResult help = run_program(c.command, "");
        ASSERT_EQ(help.status, 0) << c.command.back();
        for (const std::string& option : c.options)
            EXPECT_NE(help.out.find("\n  " + option), std::string::npos)
                << c.command[1] << ": --help lacks " << option;
    }
}
} // namespace
