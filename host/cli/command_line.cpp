// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Keeps the parts the commands share: messages go to stderr and hand back an exit code, and option
// values are parsed strictly.
constexpr long long most_memory_mib = 1ll << 30;

} // namespace

int usage_error(const std::string& why)
{
    std::fprintf(stderr, "riscos-sprite: %s\nTry 'riscos-sprite --help'.\n", why.c_str());
    return exit_usage;
}

int say(const result& r)
{
    std::fprintf(stderr, "%s\n", r.message.c_str());
    return exit_code_of(r.what);
}

bool asks_for_help(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

bool whole_number(const char* text, long long low, long long high, long long* n)
{
    if (text == nullptr) return false;
    char* end = nullptr;
    errno = 0;
    *n = std::strtoll(text, &end, 10);
    // errno shows overflow and end shows leftovers, so "", "12x" and 99999999999999999999 all
    // fail, though n may already be overwritten.
    return end != text && *end == '\0' && errno == 0 && *n >= low && *n <= high;
}

std::string max_memory_usage()
{
    return "--max-memory needs a number of MiB from 1 to " + std::to_string(most_memory_mib);
}

bool parse_max_memory(const char* text, uint64* bytes)
{
    long long mib = 0;
    // The upper limit of 2^30 MiB becomes 2^50 bytes, which fits uint64.
    if (!whole_number(text, 1, most_memory_mib, &mib)) return false;
    *bytes = uint64(mib) << 20;
    return true;
}
