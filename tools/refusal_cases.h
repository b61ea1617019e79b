// SPDX-License-Identifier: MIT
// One sprite file for each rule a refused sprite can break, with the words
// every host gives for it after "NAME: ".
#ifndef TOOLS_REFUSAL_CASES_H
#define TOOLS_REFUSAL_CASES_H

#include <string>
#include <vector>

#include "sprite_builder.h"

struct refusal_case {
    std::string rule; // a short name, also the fixture's file name
    bytes file;
    std::string words; // the reason, after "NAME: "
    bool truncated;    // a truncation rather than a refused sprite
};

std::vector<refusal_case> refusal_cases();

#endif
