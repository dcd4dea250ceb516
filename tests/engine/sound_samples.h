// Small sound files built in memory for the audio tests: real headers, silent samples or tones.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sound_samples {

inline void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
inline void putTag(std::vector<uint8_t>& out, const char* tag)
{
    // Byte by byte: GCC's -O2 misreads a four-byte range insert into a small vector as an overflow.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// A 16-bit PCM wav of `seconds` of silence; `extraChunk` puts a chunk before "fmt ".
inline std::vector<uint8_t> wav(double seconds, uint32_t rate = 8000, uint16_t channels = 1,
                                bool extraChunk = false)
{
    const uint32_t byteRate = rate * channels * 2;
    const uint32_t dataSize = uint32_t(seconds * byteRate) & ~1u;
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    put32(out, 0);  // patched below
    putTag(out, "WAVE");
    if (extraChunk) {
        putTag(out, "LIST");
        put32(out, 3);  // odd: padded to 4
        out.insert(out.end(), {'a', 'b', 'c', 0});
    }
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, channels);
    put32(out, rate);
    put32(out, byteRate);
    put16(out, uint16_t(channels * 2));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataSize);
    out.resize(out.size() + dataSize, 0);
    const uint32_t riff = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(riff >> (8 * i));
    return out;
}

// A mono 16-bit wav of a sine tone of `hz` peaking at `peak` (full scale 1).
inline std::vector<uint8_t> tone(double seconds, uint32_t rate, double hz, double peak)
{
    std::vector<uint8_t> out = wav(seconds, rate);
    const size_t data = 44;  // the header above without its extra chunk
    for (size_t i = 0; data + 2 * i + 1 < out.size(); ++i) {
        const auto v = int16_t(std::lround(peak * 32767 * std::sin(2 * 3.14159265358979 * hz * double(i) / rate)));
        out[data + 2 * i] = uint8_t(uint16_t(v) & 0xff);
        out[data + 2 * i + 1] = uint8_t(uint16_t(v) >> 8);
    }
    return out;
}

inline void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace sound_samples
