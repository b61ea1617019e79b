// SPDX-License-Identifier: MIT
// What went wrong with one conversion, in words every host shows the same
// way: the outcome, and "NAME: reason".
#ifndef HOST_DIAGNOSIS_H
#define HOST_DIAGNOSIS_H

#include <string>
#include <utility>

#include <SupportDefs.h>

enum class outcome {
    ok,
    unreadable,  // the input could not be opened or read
    not_sprite,  // the add-on refuses it
    truncated,   // the add-on accepts the header but the data is short
    unsupported, // the colour space cannot be written in the chosen format
    no_memory,
    too_large,    // its decoding would need more memory than the host allows
    write_failed, // the output could not be written
};

struct result {
    outcome what = outcome::ok;
    std::string message; // "NAME: reason" when not ok
    std::string brief;   // the reason in a few words, for a small space
    std::string detail;  // the reason alone, as fail() was given it

    result() = default;
    result(outcome w, std::string m, std::string b = {}, std::string d = {})
        : what(w), message(std::move(m)), brief(std::move(b)), detail(std::move(d))
    {
    }
};

// What running out of memory is called, wherever a host says so.
extern const char no_memory_text[];

// The failure and its words, made here alone: "NAME: " and what the
// outcome says, with `detail` where it has one (the system's reason, where
// a file ends, what a size would need).
result fail(outcome what, const std::string& name, const std::string& detail = {});

// A failure that names nothing yet, for the caller to name: its message
// is `detail` alone, until named() gives it the name of what failed.
result unnamed(outcome what, const std::string& detail);
// The same failure as fail() words it for `name`; ok stays ok.
result named(const result& r, const std::string& name);

// The system's words for an error number; 0, which a short read or write
// can leave, reads as an input/output error.
std::string reason_of(int error);

// A sprite whose data runs past the end of the file: where the file ends,
// and where the sprite would.
result truncation(const std::string& name, uint64 end, uint64 wanted);

// The exit code a failure contributes: 1 for inputs, 3 for outputs.
int exit_code_of(outcome what);

// The outcome's name as programs see it: "ok", "not_sprite", "truncated",
// "too_large", ...
const char* code_of(outcome what);

#endif
