// SPDX-License-Identifier: MIT
// The read table as tests/read holds it (read_cases.h says what is in
// it), for the hosts' read tests: each file with the rows of its sprites
// and, for each kind of host, the picture it must show.
#ifndef TESTS_READ_TABLE_H
#define TESTS_READ_TABLE_H

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "read_cases.h"

// An RGBA picture, row by row.
struct shown_picture {
    uint32_t width = 0, height = 0;
    bytes rgba;
};

struct table_row {
    uint32_t sprite = 0;
    std::string label;
    std::array<shown_picture, host_kind_count> shown; // by kind
};

struct table_file {
    std::string path;
    std::vector<table_row> rows;
};

// The committed table's folder.
std::string read_table_dir();

// The table in `dir`, its files in the order cases.tsv lists them; false
// with why when it cannot be read whole.
bool read_table(const std::string& dir, std::vector<table_file>* files, std::string* why);

// A PAM image of 8-bit RGB_ALPHA; false with why when `pam` is none.
bool read_pam(const bytes& pam, shown_picture* picture, std::string* why);

// Whether `got` shows what `want` does, as same_rgba says, sizes too;
// with why not.
::testing::AssertionResult shows(const shown_picture& want, uint32_t width, uint32_t height,
                                 const bytes& got);

#endif
