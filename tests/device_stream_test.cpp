// SPDX-License-Identifier: MIT
// A sprite read where it lies in a device: the stream over part of a
// device, whole reads from a device that gives a few bytes at a time, no
// reads beyond the part, and one read of the device at a time however
// many threads read the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

#include <Errors.h>

#include "device_stream.h"
#include "recording_stream.h"
#include "sprite_builder.h"
#include "test_support.h"

namespace {

// A device of `size` bytes, byte i being i * 7 modulo 251, that gives at
// most `most` bytes a read; like a file, it has one position, so a seek
// and the read after it must not be split by another thread's.
struct fake_device {
    std::vector<unsigned char> data;
    size_t most;
    size_t position = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<uint64> asked; // positions read at

    fake_device(size_t size, size_t most_a_read) : data(size), most(most_a_read)
    {
        for (size_t i = 0; i < size; ++i) data[i] = uint8_t(i * 7 % 251);
    }
    device_reader reader()
    {
        return [this](uint64 at, void* into, size_t size) -> long {
            if (inside.fetch_add(1) != 0) overlapped = true;
            asked.push_back(at);
            position = size_t(std::min<uint64>(at, data.size()));
            std::this_thread::yield();
            const size_t n = std::min({size, most, data.size() - position});
            std::memcpy(into, data.data() + position, n);
            position += n;
            inside.fetch_sub(1);
            return long(n);
        };
    }
};

bool bytes_of_device(const unsigned char* got, size_t at, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (got[i] != uint8_t((at + i) * 7 % 251)) return false;
    return true;
}

TEST(DeviceStream, ReadsWholeWithinItsPart)
{
    // The part of a 1000-byte device from 100: what a read of it gives.
    const struct {
        const char* what;
        uint64 extent;
        off_t64 at;
        size_t size;
        ssize_t got;
    } cases[] = {
        {"within, from a device of 3 bytes a read", 500, 10, 200, 200},
        {"up to the part's end", 500, 450, 200, 50},
        {"at the part's end", 500, 500, 10, 0},
        {"past the part's end", 500, 700, 10, 0},
        {"up to the device's end, the part running past it", 5000, 850, 200, 50},
        {"past the device's end", 5000, 950, 10, 0},
    };
    for (const auto& c : cases) {
        fake_device device(1000, 3);
        DeviceStream stream(device.reader(), 100, c.extent);
        std::vector<unsigned char> into(c.size, 0);
        errno = 0;
        EXPECT_EQ(stream.ReadAt(c.at, into.data(), c.size), c.got) << c.what;
        EXPECT_EQ(errno, 0) << c.what << ": a short count is the end, not a failure";
        EXPECT_TRUE(bytes_of_device(into.data(), size_t(100 + c.at), size_t(c.got))) << c.what;
        for (uint64 at : device.asked)
            EXPECT_LT(at, 100 + c.extent) << c.what << ": the device read beyond the part";
    }

    // Read and Seek move the stream's own position, not the device's.
    fake_device device(1000, 1000);
    DeviceStream stream(device.reader(), 100, 500);
    unsigned char into[8];
    EXPECT_EQ(stream.Seek(-8, SEEK_END), 492);
    EXPECT_EQ(stream.Read(into, sizeof into), 8);
    EXPECT_TRUE(bytes_of_device(into, 592, 8));
    EXPECT_EQ(stream.Position(), 500);
    EXPECT_EQ(stream.Read(into, sizeof into), 0);
    EXPECT_LT(stream.Seek(-1, SEEK_SET), 0);
    EXPECT_LT(stream.ReadAt(-1, into, 1), 0);
    EXPECT_LT(stream.WriteAt(0, into, 1), 0);
}

TEST(DeviceStream, DeviceFailuresAreReadErrors)
{
    int calls = 0;
    DeviceStream stream(
        [&](uint64, void* into, size_t size) -> long {
            // A few bytes, then the device fails.
            if (calls++ > 0) return -EIO;
            std::memset(into, 1, std::min<size_t>(size, 4));
            return long(std::min<size_t>(size, 4));
        },
        0, 100);
    RecordingStream recorded(stream);
    unsigned char into[16];
    EXPECT_LT(recorded.ReadAt(0, into, sizeof into), 0);
    EXPECT_TRUE(recorded.ReadFailed());
    EXPECT_EQ(recorded.ErrorText(), std::strerror(EIO));
}

TEST(DeviceStream, ThreadsReadTheDeviceOneAtATime)
{
    fake_device device(1 << 16, 64);
    DeviceStream stream(device.reader(), 0, 1 << 16);
    std::atomic<bool> all_right{true};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::vector<unsigned char> into(1000);
            for (size_t k = 0; k < 40; ++k) {
                const size_t at = (t * 7919 + k * 1237) % (size_t(1 << 16) - into.size());
                if (stream.ReadAt(off_t64(at), into.data(), into.size()) != ssize_t(into.size()) ||
                    !bytes_of_device(into.data(), at, into.size()))
                    all_right = false;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(all_right);
    EXPECT_FALSE(device.overlapped);
}

TEST(DeviceStream, FileReaderSeeksAndReads)
{
    TempDir dir;
    bytes data(3000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 % 251);
    write_file(dir / "device", data);
    FILE* file = std::fopen((dir / "device").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    DeviceStream stream(file_reader(file), 1000, 1500);
    std::vector<unsigned char> into(2000);
    EXPECT_EQ(stream.ReadAt(1400, into.data(), 300), 100);
    EXPECT_TRUE(bytes_of_device(into.data(), 2400, 100));
    EXPECT_EQ(stream.ReadAt(0, into.data(), into.size()), 1500);
    EXPECT_TRUE(bytes_of_device(into.data(), 1000, 1500));
    std::fclose(file);

    // A pipe cannot seek: its reads fail, saying why.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    FILE* piped = fdopen(ends[0], "rb");
    ASSERT_NE(piped, nullptr);
    DeviceStream from_pipe(file_reader(piped), 0, 100);
    errno = 0;
    EXPECT_LT(from_pipe.ReadAt(0, into.data(), 10), 0);
    EXPECT_EQ(errno, ESPIPE);
    std::fclose(piped);
    close(ends[1]);
}

} // namespace
