// SPDX-License-Identifier: MIT
// Running a batch of conversions on a pool of threads, with a progress bar
// and a closing line.
#ifndef HOST_JOBS_H
#define HOST_JOBS_H

#include <functional>
#include <vector>

#include "convert.h"

// One conversion of a batch.
typedef std::function<result()> job;

// Runs the jobs on `threads` threads (0: one per core), reports each
// failure on standard error, shows a progress bar there when it is a
// terminal, and prints "N converted, M failed". Returns the worst exit code
// seen, starting from `code`.
int run_jobs(const std::vector<job>& jobs, unsigned threads, int code);

#endif
