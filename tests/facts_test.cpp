// SPDX-License-Identifier: MIT
// Files that are shipped as written, and so cannot be made from the one
// C++ statement of a fact, held to it here: the web package's script,
// which writes the settings file before any C++ of its module runs.
#include <string>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>
#include <SettingsFile.h>

#include "test_support.h"

namespace {

std::string source_text(const std::string& path)
{
    const bytes b = read_file(std::string(MIRVANE_SOURCE_DIR) + "/" + path);
    return std::string(b.begin(), b.end());
}

// `text` as a JavaScript string literal in single quotes writes it.
std::string js_literal(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "'";
}

} // namespace

TEST(Facts, WebPackageWritesTheSettingsFileAsTheAddOnReadsIt)
{
    const std::string script = source_text("web/package/index.js");
    ASSERT_FALSE(script.empty());
    // Full colour with the mask as alpha, in the add-on's own words.
    EXPECT_NE(script.find(js_literal(settings_text(B_RGBA32))), std::string::npos)
        << "web/package/index.js does not write " << settings_text(B_RGBA32);
    EXPECT_NE(script.find(std::string("/") + settings_file_name + "`"), std::string::npos)
        << "web/package/index.js does not name the file " << settings_file_name;
}
