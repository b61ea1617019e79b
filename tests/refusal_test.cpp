// SPDX-License-Identifier: MIT
// A refused sprite names the rule it breaks, in the same words through the
// host library and the command line: one case for each rule.
#include <gtest/gtest.h>

#include <DataIO.h>

#include "addon.h"
#include "decode.h"
#include "refusal_cases.h"
#include "test_support.h"

namespace {

// Feeds each broken sprite from refusal_cases to the add-on and checks that the refusal carries
// the words listed for its rule. The first test decodes from memory through the host library; the
// second writes the same bytes to a file and runs the command on it. Both expect the input's name,
// a colon and the same words.
TEST(Refusals, EveryRuleNamedByTheHostLibrary)
{
    AddOn translator;
    ASSERT_EQ(load_addon(addon_path, &translator).message, "");
    for (const refusal_case& c : refusal_cases()) {
        BMemoryIO stream(c.file.data(), c.file.size());
        rgba_bitmap image;
        const result r = decode_to_rgba(translator, stream, "in", &image);
        EXPECT_EQ(r.what, c.truncated ? outcome::truncated : outcome::not_sprite) << c.rule;
        EXPECT_EQ(r.message, "in: " + c.words) << c.rule;
        EXPECT_FALSE(r.brief.empty()) << c.rule;
        EXPECT_LE(r.brief.size(), 32u) << c.rule << ": " << r.brief;
    }
}

TEST(Refusals, EveryRuleNamedByTheCommandLine)
{
    TempDir dir;
    for (const refusal_case& c : refusal_cases()) {
        // The slash binds tighter than the plus, so the suffix is added to the whole path.
        const std::string in = dir / c.rule + ",ff9";
        write_file(in, c.file);
        const run_result id = run({translate_path, "identify", in}, {"XDG_CONFIG_HOME=" + dir.Path()});
        // For a truncated case identify's answer is not compared; convert's message below is
        // checked for both kinds.
        if (!c.truncated) {
            EXPECT_EQ(id.exit_code, 1) << c.rule;
            EXPECT_EQ(id.err, in + ": " + c.words + "\n") << c.rule;
        }
        const run_result all =
            run({translate_path, "identify", "--all", in}, {"XDG_CONFIG_HOME=" + dir.Path()});
        const run_result conv =
            run({translate_path, "convert", in, dir / "out.png"}, {"XDG_CONFIG_HOME=" + dir.Path()});
        EXPECT_EQ(conv.exit_code, 1) << c.rule;
        EXPECT_EQ(conv.err, in + ": " + c.words + "\n") << c.rule;
        // The listing must not fall back on this general phrase.
        EXPECT_EQ(all.out.find("not a sprite this translator accepts"), std::string::npos) << all.out;
    }
}

} // namespace
