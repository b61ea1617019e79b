// SPDX-License-Identifier: MIT
// Figures taken in fresh processes of the benchmark's own: running this
// program again with other arguments, reading back the numbers it prints,
// and the summaries the tables give of several runs.
#ifndef BENCH_FRESH_PROCESS_H
#define BENCH_FRESH_PROCESS_H

#include <string>
#include <vector>

// Runs `argv` (no shell) and answers what it printed on standard output,
// or false when it could not be run or did not exit with 0.
bool run_capturing(const std::vector<std::string>& argv, std::string* out);

// What a finished process cost, from its start to its exit: wall time, and
// the system's own accounting of its processor time, page faults (those
// that took a page without reading the disk) and most memory resident.
struct process_cost {
    double seconds = 0;
    double cpu_seconds = 0;
    long faults = 0;
    long peak_kib = 0;
};

// Runs `argv` (no shell), its output and errors thrown away, and answers
// what it cost, or false when it could not be run or did not exit with 0.
bool run_measured(const std::vector<std::string>& argv, process_cost* cost);

// Runs this program afresh with `args` and answers the numbers it printed,
// or nothing when it failed.
std::vector<double> run_fresh(const std::vector<std::string>& args);

double median(std::vector<double> values);
double least(const std::vector<double>& values);

// Milliseconds, or microseconds below one: "12.3 ms".
std::string duration(double seconds);

// Sleeps `seconds`, for the machine to settle between processes.
void idle_for(double seconds);

// What `--runs N` and `--idle SECONDS` ask of the fresh processes.
enum class run_option { none, taken, bad };
// Reads `--runs N` or `--idle SECONDS` at `argv[*i]`, moving `*i` past its
// value: none when it is neither, bad when its value is not a number of
// runs (at least 1) or of seconds (at least 0).
run_option read_run_option(int argc, char** argv, int* i, int* runs, double* idle);

#endif
