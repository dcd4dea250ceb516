/*
 * Holds typed values in memory by key and keeps them in one checked text file. Reading, setting,
 * flushing and dumping all pass through ensureLoaded, which reads the file on the first use only.
 * Setters change memory alone; flush writes the whole map, and reload drops whatever was not
 * flushed. `encode` and `decode` mirror each other, so a change to the format has to be made in
 * both. The tag and type name tables are indexed by the position of a type in Value and must keep
 * its order: bool, int, float, string.
 */
#include "engine/store.h"

#include "engine/service.h"

#include "engine/files.h"
#include "engine/log.h"
#include "engine/number_text.h"
#include "engine/trace.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

namespace engine {

// The file is text, one key a line, so it can be read and mended by hand:
//
//     moonpetal-store 1
//     b Ad_Gravity_Bottom 1
//     f Scale_Ratio 1
//     i SpineResetData 1000
//     s 1000 two\x20words
//     end 4 9c1e0f7a5b3d2c11
//
// Keys and strings escape '\', blanks, control bytes and DEL as \xHH and keep every other byte,
// so any text survives. The last line counts the keys and carries a 64-bit FNV-1a hash of all
// bytes before it: a file cut short or changed by accident fails the check as a whole instead of
// giving half a store.

namespace {

KeyValueStore* g_current = nullptr;

// Compared byte for byte, newline included: a file with another number here is treated as corrupt.
constexpr std::string_view kHeader = "moonpetal-store 1\n";

// The bytes are taken as unsigned: a signed char above 0x7f would be sign-extended before the xor
// and give another hash. The multiplication wraps at 64 bits by design.
uint64_t fnv1a(std::string_view bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Escaping blanks and newlines leaves them free as separators in the file. A blank, 0x20, becomes
// "\x20" from its high digit 2 and low digit 0. With signed chars, UTF-8 bytes would be negative
// and fall into the escaped range.
void appendEscaped(std::string& out, std::string_view text)
{
    static const char* kHex = "0123456789abcdef";
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7f || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

// Takes capitals too, although `appendEscaped` writes small letters; -1 marks any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // All four characters must be there: "\x2" has length 3, so 0 + 3 >= 3 rejects it, while
        // "\x20" passes.
        if (i + 3 >= text.size() || text[i + 1] != 'x') return std::nullopt;
        const int hi = hexDigit(text[i + 2]), lo = hexDigit(text[i + 3]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        // The loop's own step moves past the fourth character.
        i += 3;
    }
    return out;
}

// The whole text must be the number: "12x", "+5" and an empty field fail, and so does 2147483648
// for an int32_t, being out of range.
template <class T>
std::optional<T> parseNumber(std::string_view text)
{
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// The float as the JSON number its shortest decimal form names, so 0.1f shows as 0.1.
nlohmann::json floatJson(float value)
{
    // JSON has no infinity or NaN.
    if (!std::isfinite(value)) return nullptr;
    return parseDouble(shortestFloatText(value)).value_or(static_cast<double>(value));
}

// Casting a float outside the int range is undefined, so such values saturate and NaN gives 0.
// Others lose their fraction: -2.7 gives -2.
int32_t floatToInt(float value)
{
    if (std::isnan(value)) return 0;
    // The literal rounds to 2147483648.0f. The next float below is 2147483520, which fits, so no
    // value passing both tests can overflow.
    if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

const char* typeName(size_t index)
{
    static const char* kNames[] = {"bool", "int", "float", "string"};
    return kNames[index];
}

template <class Values>
std::string encode(const Values& values)
{
    std::string out(kHeader);
    for (const auto& [key, value] : values) {
        static const char kTags[] = {'b', 'i', 'f', 's'};
        out += kTags[value.index()];
        out += ' ';
        appendEscaped(out, key);
        out += ' ';
        if (const bool* b = std::get_if<bool>(&value))
            out += *b ? '1' : '0';
        else if (const int32_t* i = std::get_if<int32_t>(&value))
            out += std::to_string(*i);
        else if (const float* f = std::get_if<float>(&value))
            out += shortestFloatText(*f);
        else
            appendEscaped(out, std::get<std::string>(value));
        out += '\n';
    }
    // The longest trailer is 4 + 20 + 1 + 16 + 1 = 42 characters and the terminator. The hash is
    // taken before the trailer is appended, so it covers the header and all value lines.
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "end %zu %016llx\n", values.size(),
                  static_cast<unsigned long long>(fnv1a(out)));
    return out + trailer;
}

// Reads a whole file written by `encode`; nullopt when any part of it is wrong.
template <class Values>
std::optional<Values> decode(std::string_view text)
{
    if (text.substr(0, kHeader.size()) != kHeader || text.empty() || text.back() != '\n')
        return std::nullopt;
    // Starts before the final newline to find the one that ends the line above the trailer. A file
    // of the header alone has none: npos + 1 wraps to 0 and the next test rejects it. An empty
    // store passes, its body being just the header.
    const size_t trailerStart = text.rfind('\n', text.size() - 2) + 1;
    if (trailerStart < kHeader.size()) return std::nullopt;
    const std::string_view body = text.substr(0, trailerStart);
    const std::string_view trailer = text.substr(trailerStart, text.size() - trailerStart - 1);

    char expected[64];
    Values values;
    size_t at = kHeader.size();
    size_t lines = 0;
    while (at < body.size()) {
        // Found each time, since the body ends in a newline.
        const size_t end = body.find('\n', at);
        const std::string_view line = body.substr(at, end - at);
        at = end + 1;
        ++lines;
        const size_t space1 = line.find(' ');
        const size_t space2 = space1 == std::string_view::npos ? space1 : line.find(' ', space1 + 1);
        // The tag is one letter, so the first blank sits at 1. In "i SpineResetData 1000" the
        // second is at 16: the key is the 14 characters from 2 and the value starts at 17. An
        // empty string value leaves an empty field, which is valid.
        if (space1 != 1 || space2 == std::string_view::npos) return std::nullopt;
        const auto key = unescape(line.substr(2, space2 - 2));
        const std::string_view field = line.substr(space2 + 1);
        if (!key) return std::nullopt;
        typename Values::mapped_type value;
        switch (line[0]) {
        case 'b':
            if (field != "0" && field != "1") return std::nullopt;
            value = field == "1";
            break;
        case 'i': {
            const auto number = parseNumber<int32_t>(field);
            if (!number) return std::nullopt;
            value = *number;
            break;
        }
        case 'f': {
            const auto number = parseFloat(field);
            if (!number) return std::nullopt;
            value = *number;
            break;
        }
        case 's': {
            auto textValue = unescape(field);
            if (!textValue) return std::nullopt;
            value = std::move(*textValue);
            break;
        }
        default:
            return std::nullopt;
        }
        // A repeated key keeps its last value, though each of its lines counts towards the total
        // in the trailer.
        values[*key] = std::move(value);
    }
    // Checked last, but nothing read above leaves this function unless count and hash both match.
    std::snprintf(expected, sizeof expected, "end %zu %016llx", lines,
                  static_cast<unsigned long long>(fnv1a(body)));
    if (trailer != expected) return std::nullopt;
    return values;
}

}  // namespace

KeyValueStore::KeyValueStore(FileUtils* files, std::string fileName)
    : m_files(files), m_fileName(std::move(fileName))
{
}

// Without a FileUtils of its own the store asks for the current one at each call, so it follows a
// later setCurrent.
FileUtils& KeyValueStore::files() const { return m_files ? *m_files : FileUtils::current(); }

// The writable path ends in a slash, so joining is enough. Empty means no writable folder is set.
std::string KeyValueStore::filePath() const
{
    const std::string& folder = files().getWritablePath();
    return folder.empty() ? std::string() : folder + m_fileName;
}

void KeyValueStore::ensureLoaded()
{
    if (m_loaded) return;
    // Set before reading, so a missing or bad file is not tried again at each access. Set the
    // writable folder before the first access, or call reload afterwards: until then the store
    // stays empty.
    m_loaded = true;
    m_values.clear();
    const std::string path = filePath();
    if (path.empty() || !files().isFileExist(path)) return;  // a first launch: nothing stored yet
    const auto bytes = files().readFile(path);
    if (!bytes) return;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (auto values = decode<decltype(m_values)>(text)) {
        m_values = std::move(*values);
        return;
    }
    // Keep what was there for whoever wants to look at it, rather than flushing over it.
    const std::string aside = path + ".corrupt";
    // Replaces an earlier .corrupt file, so just the latest is kept.
    const bool kept = std::rename(path.c_str(), aside.c_str()) == 0;
    log("store file %s is corrupt or cut short; starting with an empty store%s", path.c_str(),
        kept ? " (old file kept as .corrupt)" : "");
}

// The pointer leads into m_values and dies when reload clears the map; the getters copy the value
// out at once.
const KeyValueStore::Value* KeyValueStore::find(const std::string& key)
{
    ensureLoaded();
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

// Numbers count as true unless zero. A string is not interpreted: "1" gives the default.
bool KeyValueStore::getBoolForKey(const std::string& key, bool defaultValue)
{
    const Value* value = find(key);
    if (!value) return defaultValue;
    if (const bool* b = std::get_if<bool>(value)) return *b;
    if (const int32_t* i = std::get_if<int32_t>(value)) return *i != 0;
    if (const float* f = std::get_if<float>(value)) return *f != 0.0f;
    return defaultValue;
}

// true gives 1, and a float goes through floatToInt, so 2.9 gives 2. A string gives the default.
int32_t KeyValueStore::getIntegerForKey(const std::string& key, int32_t defaultValue)
{
    const Value* value = find(key);
    if (!value) return defaultValue;
    if (const int32_t* i = std::get_if<int32_t>(value)) return *i;
    if (const bool* b = std::get_if<bool>(value)) return *b ? 1 : 0;
    if (const float* f = std::get_if<float>(value)) return floatToInt(*f);
    return defaultValue;
}

// Integers beyond 2^24 may be rounded: 16777217 comes back as 16777216.
float KeyValueStore::getFloatForKey(const std::string& key, float defaultValue)
{
    const Value* value = find(key);
    if (!value) return defaultValue;
    if (const float* f = std::get_if<float>(value)) return *f;
    if (const int32_t* i = std::get_if<int32_t>(value)) return static_cast<float>(*i);
    if (const bool* b = std::get_if<bool>(value)) return *b ? 1.0f : 0.0f;
    return defaultValue;
}

// Numbers and bools are not turned into text; such a key gives the default.
std::string KeyValueStore::getStringForKey(const std::string& key, const std::string& defaultValue)
{
    const Value* value = find(key);
    if (const std::string* s = value ? std::get_if<std::string>(value) : nullptr) return *s;
    return defaultValue;
}

// True whatever the type, so a getter may still return its default for this key.
bool KeyValueStore::hasKey(const std::string& key) { return find(key) != nullptr; }

void KeyValueStore::set(const std::string& key, Value value)
{
    // Load first: a load coming after the assignment would clear the map and lose the new value.
    ensureLoaded();
    if (tracing()) {
        nlohmann::json fields = {{"op", "set"}, {"key", key}, {"type", typeName(value.index())}};
        if (const float* f = std::get_if<float>(&value))
            fields["value"] = floatJson(*f);
        else
            std::visit([&](const auto& v) { fields["value"] = v; }, value);
        trace("store", fields);
    }
    // Replaces the old type along with the value. The move comes after the trace, which still
    // reads `value`.
    m_values[key] = std::move(value);
}

// The parameter type picks the stored type: 1 given to setIntegerForKey is kept as an int and
// written with the tag 'i'.
void KeyValueStore::setBoolForKey(const std::string& key, bool value) { set(key, value); }
void KeyValueStore::setIntegerForKey(const std::string& key, int32_t value) { set(key, value); }
void KeyValueStore::setFloatForKey(const std::string& key, float value) { set(key, value); }
void KeyValueStore::setStringForKey(const std::string& key, const std::string& value)
{
    set(key, value);
}

bool KeyValueStore::flush()
{
    // The file is rewritten whole, so keys already in it must be in memory first or they would be
    // lost.
    ensureLoaded();
    trace("store", {{"op", "flush"}});
    const std::string path = filePath();
    if (path.empty()) {
        log("store not written: no writable folder is set");
        return false;
    }
    const std::string text = encode(m_values);
    return files().writeFileAtomically(
        path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// ensureLoaded empties the map before reading, so changes not flushed are gone even when there is
// no file.
void KeyValueStore::reload()
{
    m_loaded = false;
    ensureLoaded();
}

// An entry reads like "SpineResetData": {"type": "int", "value": 1000}. Floats take their own path
// through floatJson to show their short form.
nlohmann::json KeyValueStore::dump()
{
    ensureLoaded();
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : m_values) {
        nlohmann::json entry = {{"type", typeName(value.index())}};
        if (const float* f = std::get_if<float>(&value))
            entry["value"] = floatJson(*f);
        else
            std::visit([&](const auto& v) { entry["value"] = v; }, value);
        out[key] = std::move(entry);
    }
    return out;
}

KeyValueStore& KeyValueStore::current() { return installedService(g_current, "KeyValueStore"); }

// Stores the pointer without owning it; the store must outlive its time as the current one.
void KeyValueStore::setCurrent(KeyValueStore* store) { g_current = store; }

}  // namespace engine
