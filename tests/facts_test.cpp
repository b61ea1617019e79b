// SPDX-License-Identifier: MIT
// Files that are shipped as written, and so cannot be made from the one
// statement of a fact, held to it here: the web package's script, which
// writes the settings file before any C++ of its module runs and words
// running out of memory where the module could not, and the page's
// scripts, which name sprite files and their type.
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>
#include <SettingsFile.h>
#include <SpriteType.h>

#include "diagnosis.h"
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

// Every script of the page, one after another.
std::string page_scripts()
{
    std::string all;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(MIRVANE_SOURCE_DIR) + "/web/page"))
        if (entry.path().extension() == ".js" || entry.path().extension() == ".mjs")
            all += source_text("web/page/" + entry.path().filename().string());
    return all;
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

TEST(Facts, WebPackageSaysOutOfMemoryInTheHostsWords)
{
    const std::string script = source_text("web/package/index.js");
    // The words of an error made here rather than by the module: an
    // out-of-memory error, or the words when the module's are missing.
    const std::regex memory_text(R"((?:'no_memory', |\|\| )'([^'\n]*memory[^'\n]*)'\))");
    for (auto m = std::sregex_iterator(script.begin(), script.end(), memory_text);
         m != std::sregex_iterator(); ++m)
        EXPECT_EQ((*m)[1].str(), no_memory_text);
}

TEST(Facts, PageNamesSpriteFilesAndTheirTypeAsTheOneStatementDoes)
{
    const std::string scripts = page_scripts();
    ASSERT_FALSE(scripts.empty());
    // A name loses its sprite ending, whichever it has, before it names
    // what is made of it: a regular expression of the endings in order.
    std::string endings = "(";
    for (const char* ending : sprite_endings) {
        if (endings.size() > 1) endings += '|';
        for (const char* c = ending; *c != '\0'; ++c) endings += std::string(*c == '.' ? "\\" : "") + *c;
    }
    endings += ")$/i";
    EXPECT_NE(scripts.find(endings), std::string::npos) << "the page does not strip " << endings;

    // Any type the page gives a sprite file is the one.
    const std::regex type("'([a-z]+/[-+.a-z0-9]*sprite[-+.a-z0-9]*)'");
    for (auto m = std::sregex_iterator(scripts.begin(), scripts.end(), type); m != std::sregex_iterator();
         ++m)
        EXPECT_EQ((*m)[1].str(), MIRVANE_SPRITE_MIME_TYPE);
}
