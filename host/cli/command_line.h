// SPDX-License-Identifier: MIT
// What every command of riscos-sprite shares: its exit codes, how a usage
// error or a failure is told, and the values of the options more than one
// command takes.
#ifndef HOST_CLI_COMMAND_LINE_H
#define HOST_CLI_COMMAND_LINE_H

#include <string>

#include <SupportDefs.h>

#include "diagnosis.h"

constexpr int exit_ok = 0, exit_failed = 1, exit_usage = 2, exit_no_output = 3;

// Says `why` and how to get help; returns exit_usage.
int usage_error(const std::string& why);

// Says what failed, as `r` words it; returns its exit code.
int say(const result& r);

// Whether `arg` asks for the help: --help or -h.
bool asks_for_help(const std::string& arg);

// `text` as a whole number from `low` to `high`; false when it is not one
// (or is null).
bool whole_number(const char* text, long long low, long long high, long long* n);

// The value of --max-memory, MiB from 1 to 2^30, as bytes, for every
// command that takes it; false when `text` is no such number, as
// max_memory_usage says.
bool parse_max_memory(const char* text, uint64* bytes);
std::string max_memory_usage();

#endif
