// Small pieces the engine's tests share: a trace sink that keeps every event it is given, and a
// fresh folder per test, named after the process and the running test so that tests run in
// parallel never meet in one folder.
#pragma once

#include "engine/trace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Two points (anything with x and y) within `tol` of each other, coordinate by coordinate.
#define EXPECT_NEAR_VEC(a, b, tol)                                                                 \
    do {                                                                                           \
        auto a_ = (a);                                                                             \
        auto b_ = (b);                                                                             \
        EXPECT_NEAR(a_.x, b_.x, tol);                                                              \
        EXPECT_NEAR(a_.y, b_.y, tol);                                                              \
    } while (0)

namespace test_support {

struct Event {
    std::string ev;
    nlohmann::json fields;
};

class RecordingSink : public engine::TraceSink {
public:
    void event(std::string_view ev, const nlohmann::json& fields) override
    {
        events.push_back({std::string(ev), fields});
    }
    // The events of one name, in the order they came.
    std::vector<Event> named(const std::string& ev) const
    {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.ev == ev) out.push_back(e);
        return out;
    }
    std::vector<Event> events;
};

// An empty folder under the system's temporary folder for the running test; whatever an earlier
// run left there is removed first.
inline std::filesystem::path freshTestFolder(const std::string& prefix)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (prefix + "_" + std::to_string(::getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// PNG file bytes with their pixels damaged behind good checksums, which only decoding finds: the
// first IDAT's data starts at 41 (signature 8, IHDR 25, length and type 8) and gets a zlib header
// naming no known method, with the chunk's CRC made right again.
inline std::vector<uint8_t> withPixelsDamaged(std::vector<uint8_t> bytes)
{
    EXPECT_EQ(std::string(bytes.begin() + 37, bytes.begin() + 41), "IDAT");
    const uint32_t length = uint32_t(bytes[33]) << 24 | uint32_t(bytes[34]) << 16 | uint32_t(bytes[35]) << 8 | bytes[36];
    bytes[41] = 0x0f;
    uint32_t crc = 0xffffffffu;
    for (size_t i = 37; i < 41 + size_t(length); ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xedb88320u & (0u - (crc & 1)));
    }
    crc = ~crc;
    for (int i = 0; i < 4; ++i) bytes[41 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return bytes;
}

}  // namespace test_support
