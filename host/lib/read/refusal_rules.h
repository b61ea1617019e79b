// SPDX-License-Identifier: MIT
// Which rule a refused sprite breaks. The add-on answers only yes or no;
// the host, which knows the file's layout, names the rule (SpriteRules.h,
// which the add-on checks too), in words made here alone and shown the
// same in every host.
#ifndef HOST_REFUSAL_RULES_H
#define HOST_REFUSAL_RULES_H

#include <string>

#include <DataIO.h>

#include "SpriteFile.h"
#include "SpriteRules.h"
#include "diagnosis.h"

// The refusal: "NAME: " and the rule's words, and its few words.
result refused(const broken_rule& broken, const std::string& name);

// The rule's words alone, its numbers filled in.
std::string rule_text(const broken_rule& broken);

// The first rule the first sprite of `stream` breaks, read from its header
// as the add-on reads it (its mask at the image's depth); none when it
// breaks none.
broken_rule stream_broken_rule(BPositionIO& stream);

#endif
