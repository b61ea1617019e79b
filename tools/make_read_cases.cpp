// SPDX-License-Identifier: MIT
// Writes the read table (read_cases.h) into a folder: tests/read, where
// it is committed; ReadTable.FixturesAreWhatTheRecipesMake holds that copy
// to what the recipes make now.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "read_cases.h"
#include "tool_usage.h"

namespace {

// Every file of the table into `dir`, telling of any there that the
// recipes no longer make, for the committer to remove.
int write_table(const std::string& dir)
{
    try {
        std::filesystem::create_directories(dir);
        const std::map<std::string, bytes> table = read_table();
        for (const auto& [name, data] : table) write_file(dir + "/" + name, data);
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (table.count(entry.path().filename().string()) == 0)
                std::fprintf(stderr, "make_read_cases: %s is no file of the table\n", entry.path().c_str());
        std::printf("%zu files in %s\n", table.size(), dir.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_read_cases: %s\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    static const char usage[] =
        "usage: make_read_cases DIR\n"
        "Writes the table of sprite files and the pixels each host must show of them\n"
        "(cases.tsv, NAME.spr, NAME-INDEX.pam) into DIR, as tests/read holds it.\n";
    int code = help_or_bad_option(argc, argv, usage);
    if (code < 0 && argc != 2) {
        std::fputs(usage, stderr);
        code = 2;
    }
    return code >= 0 ? code : write_table(argv[1]);
}
