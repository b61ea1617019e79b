// SPDX-License-Identifier: MIT
// The manual pages as man shows them at 80 columns: the sections a reader
// looks for, an entry for every option the program's --help lists, the
// other pages named, and no word broken across lines.
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

struct manual_page {
    const char* name;
    std::string program;
};

std::vector<manual_page> pages()
{
    std::vector<manual_page> all = {{"riscos-sprite", translate_path}, {"Mirvane", MIRVANE_PROGRAM_PATH}};
#ifdef MIRVANE_VIEWER_PATH
    all.push_back({"riscos-sprite-viewer", MIRVANE_VIEWER_PATH});
#endif
    return all;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The options --help names, outside quoted examples of other commands.
std::set<std::string> options_in_help(std::string help)
{
    help = std::regex_replace(help, std::regex("'[^'\n]*'"), "");
    std::set<std::string> options;
    const std::regex option("(^|[\\s\\[|(])(--?[A-Za-z][A-Za-z-]*)");
    for (auto m = std::sregex_iterator(help.begin(), help.end(), option); m != std::sregex_iterator(); ++m)
        options.insert((*m)[2]);
    return options;
}

// The page's sections by their headings, which man prints unindented.
std::map<std::string, std::vector<std::string>> sections_of(const std::vector<std::string>& lines,
                                                            std::vector<std::string>* order)
{
    std::map<std::string, std::vector<std::string>> sections;
    std::string current;
    for (size_t i = 1; i + 1 < lines.size(); ++i) { // between the header and footer lines
        const std::string& line = lines[i];
        if (!line.empty() && line[0] != ' ') {
            current = line;
            order->push_back(line);
            continue;
        }
        if (!current.empty()) sections[current].push_back(line);
    }
    return sections;
}

TEST(ManualPages, ReadCleanlyAt80Columns)
{
    if (!std::filesystem::exists("/usr/bin/man")) GTEST_SKIP() << "needs man (man-db)";
    const std::vector<manual_page> all = pages();
    for (const manual_page& page : all) {
        const std::string source = std::string(MIRVANE_SOURCE_DIR) + "/data/" + page.name + ".1";
        const run_result shown = run(
            {"/usr/bin/man", "--warnings", "-l", source},
            {"MANWIDTH=80", "LC_ALL=C", "MANPAGER=cat", "PAGER=cat", "MAN_DISABLE_SECCOMP=1", "MANROFFSEQ="});
        ASSERT_EQ(shown.exit_code, 0) << page.name << ": " << shown.err;
        EXPECT_EQ(shown.err, "") << page.name << ": roff's warnings";
        const std::vector<std::string> lines = lines_of(shown.out);
        ASSERT_GT(lines.size(), 20u) << page.name;
        for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << page.name << ": " << line;

        std::vector<std::string> order;
        const auto sections = sections_of(lines, &order);
        EXPECT_EQ(order, (std::vector<std::string>{"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS",
                                                   "EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"}))
            << page.name;

        // An entry of OPTIONS starts with each option --help lists, alone
        // or among its other spellings ("-h, --help").
        const run_result help = run({page.program, "--help"}, {"DISPLAY="});
        ASSERT_EQ(help.exit_code, 0) << page.name;
        const std::set<std::string> options = options_in_help(help.out);
        EXPECT_TRUE(options.count("--help") == 1 && options.count("--version") == 1) << page.name;
        const auto listed = sections.find("OPTIONS");
        ASSERT_NE(listed, sections.end()) << page.name;
        for (const std::string& option : options) {
            const std::regex entry("^(-[-A-Za-z]+, )*" + option + "( |,|$)");
            bool found = false;
            for (const std::string& line : listed->second)
                found = found || std::regex_search(trimmed(line), entry);
            EXPECT_TRUE(found) << page.name << "(1) has no OPTIONS entry for " << option;
        }

        // SEE ALSO names the other pages.
        const auto see_also = sections.find("SEE ALSO");
        ASSERT_NE(see_also, sections.end()) << page.name;
        std::string named;
        for (const std::string& line : see_also->second) named += line + " ";
        for (const manual_page& other : all) {
            if (std::string(other.name) == page.name) continue;
            EXPECT_NE(named.find(std::string(other.name) + "(1)"), std::string::npos)
                << page.name << "(1) does not name " << other.name << "(1)";
        }

        // A line ending in a hyphen may only break a compound the page
        // writes with one ("add-on"), never a word roff hyphenated or a
        // command name.
        const bytes raw = read_file(source);
        const std::string text(raw.begin(), raw.end());
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::smatch tail = [&] {
                std::smatch m;
                std::regex_search(lines[i], m, std::regex("([A-Za-z]+-)$"));
                return m;
            }();
            if (tail.empty()) continue;
            std::smatch head;
            const std::string next = trimmed(lines[i + 1]);
            if (!std::regex_search(next, head, std::regex("^[A-Za-z]+"))) continue;
            const std::string joined = tail[1].str() + head[0].str();
            EXPECT_NE(text.find(joined), std::string::npos)
                << page.name << "(1) breaks \"" << joined << "\" across lines " << i << " and " << i + 1;
        }
    }
}

} // namespace
