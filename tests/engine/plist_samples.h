// Property lists for the readers' tests that a recursive reader cannot take: nested far deeper
// than any real file, built here without one. Shared by the engine's and the game's tests.
//
//     std::string xml = plist_samples::xmlDict("<key>a</key>" + plist_samples::xmlNestedArrays(200000));
//     std::vector<uint8_t> bin = plist_samples::binaryDict({{"maxParticles", 10}}, "gravityx", 120000);
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plist_samples {

// `depth` arrays, each holding the next, around one string.
inline std::string xmlNestedArrays(int depth)
{
    std::string xml;
    xml.reserve(size_t(depth) * 15 + 32);
    for (int i = 0; i < depth; ++i) xml += "<array>";
    xml += "<string>x</string>";
    for (int i = 0; i < depth; ++i) xml += "</array>";
    return xml;
}

// An XML property list whose root dictionary holds `body` (keys and values).
inline std::string xmlDict(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body + "</dict>\n</plist>\n";
}

// A binary property list: a root dictionary with the integers `numbers` and, under `nestedKey`,
// `depth` one-element arrays each holding the next, the innermost holding the string "x".
inline std::vector<uint8_t> binaryDict(const std::vector<std::pair<std::string, int64_t>>& numbers,
                                       const std::string& nestedKey, int depth)
{
    std::vector<std::vector<uint8_t>> objects;
    auto be = [](std::vector<uint8_t>& out, uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto ascii = [](const std::string& s) {
        std::vector<uint8_t> o;
        if (s.size() < 15) {
            o.push_back(uint8_t(0x50 | s.size()));
        } else {
            o.push_back(0x5F);
            o.push_back(0x10);
            o.push_back(uint8_t(s.size()));
        }
        o.insert(o.end(), s.begin(), s.end());
        return o;
    };
    const uint32_t entries = uint32_t(numbers.size() + 1);
    // Object 0 is the dictionary; then its keys, its values, the arrays and the string.
    std::vector<uint8_t> dict = {uint8_t(0xD0 | entries)};
    const uint32_t firstKey = 1, firstValue = firstKey + entries;
    for (uint32_t i = 0; i < entries; ++i) be(dict, firstKey + i, 4);
    for (uint32_t i = 0; i < entries; ++i) be(dict, firstValue + i, 4);
    objects.push_back(dict);
    for (const auto& [key, value] : numbers) objects.push_back(ascii(key));
    objects.push_back(ascii(nestedKey));
    for (const auto& [key, value] : numbers) {
        std::vector<uint8_t> number = {0x13};
        be(number, uint64_t(value), 8);
        objects.push_back(number);
    }
    for (int i = 0; i < depth; ++i) {
        std::vector<uint8_t> array = {0xA1};
        be(array, uint64_t(objects.size() + 1), 4);
        objects.push_back(array);
    }
    objects.push_back(ascii("x"));

    std::vector<uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint64_t> offsets;
    for (const std::vector<uint8_t>& object : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), object.begin(), object.end());
    }
    const uint64_t table = out.size();
    for (uint64_t offset : offsets) be(out, offset, 4);
    out.insert(out.end(), 6, 0);
    out.push_back(4);  // offset size
    out.push_back(4);  // reference size
    be(out, objects.size(), 8);
    be(out, 0, 8);     // the root object
    be(out, table, 8);
    return out;
}

}  // namespace plist_samples
