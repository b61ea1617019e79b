// SPDX-License-Identifier: MIT
// Many translations at once through the one loaded add-on while another
// thread keeps storing colour spaces through the settings view's message
// path: every output is whole and in the colour space its header names.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/resource.h>
#include <thread>

#include <gtest/gtest.h>

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <TranslatorFormats.h>
#include <View.h>

#include "addon.h"
#include "test_support.h"

namespace {

const int32 spaces[] = {B_CMAP8, B_RGB15, B_RGBA15, B_RGB16, B_RGB32, B_RGBA32};

std::vector<bytes> make_sprites()
{
    std::vector<bytes> sprites;
    const uint32_t modes[] = {0, 26, 27, 28, 5u << 27, 6u << 27};
    for (size_t i = 0; i < std::size(modes); ++i) {
        sprite_recipe s;
        s.mode = modes[i];
        s.width_words = 3 + uint32_t(i);
        s.height_lines = 20;
        s.first_bit = modes[i] == 0 ? 3 : 0;
        for (uint32_t w = 0; w < words_of(s); ++w) s.image.push_back(w * 2654435761u + uint32_t(i));
        if (i % 2 == 0)
            for (uint32_t w = 0; w < words_of(s); ++w) s.mask.push_back(~(w * 40503u));
        sprites.push_back(build_sprite(s));
    }
    return sprites;
}

bytes translate(const AddOn& a, const bytes& sprite)
{
    BMemoryIO in(sprite.data(), sprite.size());
    translator_info info;
    if (a.identify(&in, nullptr, nullptr, &info, 0) != B_OK) return {};
    in.Seek(0, SEEK_SET);
    BMallocIO out;
    if (a.translate(&in, &info, nullptr, B_TRANSLATOR_BITMAP, &out) != B_OK) return {};
    const auto* p = static_cast<const unsigned char*>(out.Buffer());
    return bytes(p, p + out.BufferLength());
}

void store_space(const AddOn& a, int32 space)
{
    BMessage message;
    message.AddInt32("space", space);
    BView* view = nullptr;
    BRect extent;
    ASSERT_EQ(a.make_config(&message, &view, &extent), B_OK);
    delete view;
}

// Each test has a settings directory of its own and loads the add-on
// through it.
class Concurrency : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", fConfig.Path().c_str(), 1); }
    static void Load(AddOn* a) { ASSERT_EQ(load_addon(addon_path, a).message, ""); }

  private:
    TempDir fConfig;
};

TEST_F(Concurrency, TranslationsWhileTheSettingChanges)
{
    AddOn a;
    ASSERT_NO_FATAL_FAILURE(Load(&a));
    const std::vector<bytes> sprites = make_sprites();

    // What each sprite must come out as in each space, one at a time.
    std::map<std::pair<size_t, int32>, bytes> expected;
    for (int32 space : spaces) {
        store_space(a, space);
        for (size_t i = 0; i < sprites.size(); ++i) expected[{i, space}] = translate(a, sprites[i]);
    }

    std::atomic<bool> done{false};
    std::atomic<int> checked{0}, wrong{0};
    std::thread settings([&] {
        // The view's own path too: a view built once, sent 'spr=' messages.
        BView* view = nullptr;
        BRect extent;
        a.make_config(nullptr, &view, &extent);
        for (int n = 0; !done; ++n) {
            if (n % 2 == 0) {
                store_space(a, spaces[n % 6]);
            } else {
                BMessage message(0x7370723D);
                message.AddInt32("space", spaces[(n * 5) % 6]);
                view->MessageReceived(&message);
            }
        }
        delete view;
    });
    std::vector<std::thread> translators;
    for (int t = 0; t < 8; ++t) {
        translators.emplace_back([&, t] {
            for (int n = 0; n < 150; ++n) {
                const size_t i = size_t(t + n) % sprites.size();
                const bytes out = translate(a, sprites[i]);
                if (out.size() < 32) {
                    ++wrong;
                    continue;
                }
                const int32 space = int32(be32_at(out, 24));
                auto it = expected.find({i, space});
                if (it == expected.end() || it->second != out) ++wrong;
                ++checked;
            }
        });
    }
    for (std::thread& t : translators) t.join();
    done = true;
    settings.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(checked.load(), 8 * 150);
}

// Large sprites are walked by helper threads that one translation at a
// time may have; several large translations at once, then the add-on
// unloaded and loaded again, give the same bytes as one at a time.
TEST_F(Concurrency, LargeSpritesAtOnce)
{
    std::vector<bytes> sprites;
    for (uint32_t i = 0; i < 3; ++i) {
        sprite_recipe s;
        s.mode = i == 0 ? 27 : i == 1 ? 28 : 5u << 27;
        s.width_words = i == 0 ? 160 : i == 1 ? 300 : 600; // about 1200 pixels
        s.height_lines = 1100 + i;
        s.first_bit = i * 8;
        for (uint32_t w = 0; w < words_of(s); ++w) s.image.push_back(w * 2654435761u + i);
        if (i != 1)
            for (uint32_t w = 0; w < words_of(s); ++w) s.mask.push_back(~(w * 40503u));
        sprites.push_back(build_sprite(s));
    }
    for (int round = 0; round < 2; ++round) {
        AddOn a;
        ASSERT_NO_FATAL_FAILURE(Load(&a));
        store_space(a, B_RGB32);
        std::vector<bytes> expected;
        for (const bytes& sprite : sprites) expected.push_back(translate(a, sprite));
        std::atomic<int> wrong{0};
        std::vector<std::thread> translators;
        for (int t = 0; t < 4; ++t)
            translators.emplace_back([&, t] {
                for (int n = 0; n < 3; ++n) {
                    const size_t i = size_t(t + n) % sprites.size();
                    if (translate(a, sprites[i]) != expected[i]) ++wrong;
                }
            });
        for (std::thread& t : translators) t.join();
        EXPECT_EQ(wrong.load(), 0);
        for (const bytes& out : expected)
            EXPECT_GT(out.size(), size_t(4) << 20) << "a million pixels or more";
    }
}

// A stream slow enough that the helper threads stop spinning and sleep
// between bands, and one whose read fails while they sleep.
class SlowInput : public BMemoryIO {
  public:
    SlowInput(const bytes& data, bool fail_late) : BMemoryIO(data.data(), data.size()), fFailLate(fail_late)
    {
    }
    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override
    {
        if (size >= (size_t(1) << 16)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (fFailLate && ++fBands == 3) return B_IO_ERROR;
        }
        return BMemoryIO::ReadAt(position, buffer, size);
    }

  private:
    bool fFailLate;
    int fBands = 0;
};

TEST_F(Concurrency, SlowStreamLargeSprite)
{
    AddOn a;
    ASSERT_NO_FATAL_FAILURE(Load(&a));
    store_space(a, B_RGBA15);
    sprite_recipe s;
    s.mode = 28;
    s.width_words = 511;
    s.height_lines = 1199; // 2048 x 1200, in several bands
    for (uint32_t w = 0; w < words_of(s); ++w) s.image.push_back(w * 2654435761u);
    const bytes sprite = build_sprite(s);
    const bytes expected = translate(a, sprite);
    ASSERT_FALSE(expected.empty());
    const translator_info info = {0x53505249 /* 'SPRI' */, 0, B_TRANSLATOR_BITMAP, 0, 0, "", ""};
    for (bool fail_late : {false, true}) {
        SlowInput in(sprite, fail_late);
        BMallocIO out;
        const status_t status = a.translate(&in, &info, nullptr, B_TRANSLATOR_BITMAP, &out);
        if (fail_late) {
            EXPECT_EQ(status, B_NO_TRANSLATOR);
            EXPECT_EQ(out.BufferLength(), 0u);
        } else {
            ASSERT_EQ(status, B_OK);
            const auto* p = static_cast<const unsigned char*>(out.Buffer());
            EXPECT_TRUE(bytes(p, p + out.BufferLength()) == expected);
        }
    }
}

// The add-on's helper threads, by the name they run under.
int helper_threads()
{
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "mirvane walker") ++n;
    }
    return n;
}

bool wait_for_helpers(bool wanted, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while ((helper_threads() > 0) != wanted) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

size_t mapped_bytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return size_t(std::strtoul(line.c_str() + 7, nullptr, 10)) << 10;
    return 0;
}

TEST_F(Concurrency, IdleHelpersEndAndComeBack)
{
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "helpers need a second core";
    AddOn a;
    ASSERT_NO_FATAL_FAILURE(Load(&a));
    store_space(a, B_RGB16);
    sprite_recipe s;
    s.mode = 28;
    s.width_words = 511;
    s.height_lines = 1199; // 2048 x 1200
    for (uint32_t w = 0; w < words_of(s); ++w) s.image.push_back(w * 2654435761u);
    const bytes sprite = build_sprite(s);
    const bytes expected = translate(a, sprite);
    ASSERT_FALSE(expected.empty());
    EXPECT_GT(helper_threads(), 0) << "a large sprite is walked with helpers";
    // They end a few idle seconds on: the wait ends as soon as they have,
    // and lasts up to a minute only so that a busy machine cannot fail it.
    EXPECT_TRUE(wait_for_helpers(false, std::chrono::seconds(60))) << "idle helpers end";

    // The pool is still there for the next large sprite.
    EXPECT_TRUE(translate(a, sprite) == expected);
    EXPECT_GT(helper_threads(), 0) << "helpers start again";
}

// Run in a fresh process of its own (below), where no thread has ended yet
// whose stack a new one could reuse: with the address space too tight for
// a thread's stack, a large sprite is walked on the calling thread alone,
// and once there is room again the helpers start.
TEST_F(Concurrency, WalkWithoutHelpersInAFreshProcess)
{
    if (std::getenv("MIRVANE_FRESH_PROCESS") == nullptr) GTEST_SKIP() << "run by HelpersThatCannotStart";
    AddOn a;
    ASSERT_NO_FATAL_FAILURE(Load(&a));
    // 1 bit, 1024 x 1024: a million pixels in buffers of about 1 MiB.
    sprite_recipe s;
    s.width_words = 31;
    s.height_lines = 1023;
    for (uint32_t w = 0; w < words_of(s); ++w) s.image.push_back(w * 2654435761u);
    const bytes sprite = build_sprite(s);
    rlimit old_limit;
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &old_limit), 0);
    const rlimit tight = {rlim_t(mapped_bytes() + (size_t(5) << 20)), old_limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    const bytes alone = translate(a, sprite);
    const int helpers_then = helper_threads();
    ::setrlimit(RLIMIT_AS, &old_limit);
    EXPECT_EQ(helpers_then, 0);
    ASSERT_FALSE(alone.empty());
    EXPECT_TRUE(translate(a, sprite) == alone);
    EXPECT_GT(helper_threads(), 0) << "the pool was left usable";
}

TEST_F(Concurrency, HelpersThatCannotStart)
{
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "helpers need a second core";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const run_result r = run({self, "--gtest_filter=Concurrency.WalkWithoutHelpersInAFreshProcess"},
                             {"MIRVANE_FRESH_PROCESS=1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
#endif
}

} // namespace
