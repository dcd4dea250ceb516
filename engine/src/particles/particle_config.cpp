/*
 * Turns a particle property list into an EmitterConfig. parseEmitterConfig reads the bytes into a
 * dictionary and takes each setting through a KeyReader, which replaces unusable values with
 * fallbacks and collects their keys for a single log line at the end. An embedded picture passes
 * through decodeBase64 when written as text and through inflateBytes when compressed. Only an
 * unreadable list, a root that is no dictionary or a missing particle count makes the parse fail.
 */
#include "engine/particle_config.h"

#include "engine/log.h"
#include "engine/property_list.h"

#include <plist/plist.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

// Reads the keys of one dictionary, remembering which ones had a type we cannot use, so that a
// file with several bad keys still costs one log line.
class KeyReader {
public:
    // The dictionary is borrowed: the property list that owns it must outlive the reader.
    explicit KeyReader(plist_t dict) : m_dict(dict) {}

    bool has(const char* key) const { return plist_dict_get_item(m_dict, key) != nullptr; }

    // A number written as real, integer, boolean or numeric string; `fallback` when absent or bad.
    float number(const char* key, float fallback = 0)
    {
        plist_t node = plist_dict_get_item(m_dict, key);
        // An absent key is normal and is not listed as rejected; only a present but unusable one
        // is.
        if (!node) return fallback;
        double value = 0;
        bool ok = true;
        switch (plist_get_node_type(node)) {
        case PLIST_REAL:
            plist_get_real_val(node, &value);
            break;
        case PLIST_UINT: {
            uint64_t raw = 0;
            // A stored -1 arrives as 2^64 - 1, which is above the int64 maximum and so is cast
            // back to -1.
            plist_get_uint_val(node, &raw);
            // Negative integers are stored as their two's complement bit pattern.
            value = raw > uint64_t(std::numeric_limits<int64_t>::max()) ? double(int64_t(raw))
                                                                        : double(raw);
            break;
        }
        case PLIST_BOOLEAN: {
            uint8_t flag = 0;
            plist_get_bool_val(node, &flag);
            value = flag ? 1 : 0;
            break;
        }
        case PLIST_STRING: {
            // strtod needs the end of the text; a text with a NUL inside is refused by plistText.
            const std::optional<std::string_view> text = plistText(node);
            const std::string copy = text ? std::string(*text) : std::string();
            char* end = nullptr;
            value = std::strtod(copy.c_str(), &end);
            // When strtod finds no number it leaves end at the start of the text, which also
            // catches an empty string.
            ok = text && end != copy.c_str();
            if (ok)
                while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
            // Only blanks may follow the number: "12 " reads as 12, "12px" is rejected.
            ok = ok && *end == '\0';
            break;
        }
        default:
            ok = false;
        }
        // Keeps every value finite and inside float range, so later arithmetic cannot produce
        // infinities from a corrupt number.
        if (!ok || !std::isfinite(value) || std::fabs(value) > 1e30) {
            reject(key);
            return fallback;
        }
        return float(value);
    }

    // Value and variance are read separately, so a bad variance becomes 0 without losing the
    // value.
    Varied varied(const char* key, const char* varianceKey)
    {
        return {number(key), number(varianceKey)};
    }

    Color4F color(const char* prefix, float fallback)
    {
        // The prefix "startColor" gives the keys "startColorRed" to "startColorAlpha". Each
        // channel falls back by itself, so one bad channel leaves the other three as written.
        std::string base(prefix);
        return {number((base + "Red").c_str(), fallback), number((base + "Green").c_str(), fallback),
                number((base + "Blue").c_str(), fallback), number((base + "Alpha").c_str(), fallback)};
    }

    // A text, or empty when absent, not a string or holding a NUL byte.
    std::string text(const char* key)
    {
        plist_t node = plist_dict_get_item(m_dict, key);
        if (!node) return {};
        const std::optional<std::string_view> value = plistText(node);
        if (!value) {
            reject(key);
            return {};
        }
        return std::string(*value);
    }

    // Raw bytes of a `<data>` element, or the text of a `<string>` (for base64 written as text).
    std::optional<std::vector<uint8_t>> bytesOrText(const char* key, bool& isText)
    {
        // No value means absent or unusable; an element that is present but empty gives an empty
        // vector instead.
        plist_t node = plist_dict_get_item(m_dict, key);
        if (!node) return std::nullopt;
        const uint8_t* value = nullptr;
        size_t length = 0;
        std::optional<std::string_view> text;
        if (plist_get_node_type(node) == PLIST_DATA) {
            uint64_t size = 0;
            value = reinterpret_cast<const uint8_t*>(plist_get_data_ptr(node, &size));
            // A null pointer is paired with length 0, so the copy below is an empty vector.
            length = value ? size_t(size) : 0;
            isText = false;
        } else if ((text = plistText(node))) {
            value = reinterpret_cast<const uint8_t*>(text->data());
            length = text->size();
            isText = true;
        } else {
            reject(key);
            return std::nullopt;
        }
        // Copied because the bytes belong to the property list.
        return std::vector<uint8_t>(value, value + length);
    }

    // Adds a key to the list for the closing log line. Callers also use it for values that
    // number() accepts but that have no meaning for their key.
    void reject(const char* key)
    {
        if (!m_rejected.empty()) m_rejected += ", ";
        m_rejected += key;
    }
    const std::string& rejected() const { return m_rejected; }

private:
    plist_t m_dict;
    std::string m_rejected;
};

bool isCompressed(std::span<const uint8_t> bytes)
{
    // Both signatures need two bytes, so shorter data counts as uncompressed.
    if (bytes.size() < 2) return false;
    // These two bytes open every gzip stream. For the zlib test below, 0x78 0x9C passes: the low
    // four bits are 8, and 0x789C is 30876 = 31 * 996.
    bool gzip = bytes[0] == 0x1F && bytes[1] == 0x8B;
    // A zlib stream: deflate method, and a header checksum that is a multiple of 31.
    bool zlib = (bytes[0] & 0x0F) == 8 && ((bytes[0] << 8) | bytes[1]) % 31 == 0;
    return gzip || zlib;
}

}  // namespace

// Accepts the standard and the URL-safe alphabet, skips blanks and line breaks, and stops at the
// first '='. Padding is optional, since the leftover count alone decides the last bytes; any other
// character makes the whole text invalid.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int count = 0;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
        else if (ch == '+' || ch == '-') v = 62;
        else if (ch == '/' || ch == '_') v = 63;
        else if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') continue;
        else if (ch == '=') break;
        else return std::nullopt;
        bits = (bits << 6) | uint32_t(v);
        // Four characters of six bits make 24 bits, which are three whole bytes.
        if (++count == 4) {
            out.push_back(uint8_t(bits >> 16));
            out.push_back(uint8_t(bits >> 8));
            out.push_back(uint8_t(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count == 1) return std::nullopt;   // six bits cannot end a byte
    // Two characters hold 12 bits: one byte and four spare bits, which are dropped. "TQ" gives 19
    // * 64 + 16 = 1232, and 1232 >> 4 is 77, 'M'.
    if (count == 2) out.push_back(uint8_t(bits >> 4));
    if (count == 3) {
        // Three characters hold 18 bits: two bytes and two spare bits. "TWE" gives 79236, whose
        // shifts by 10 and 2 leave 77 and 97, "Ma".
        out.push_back(uint8_t(bits >> 10));
        out.push_back(uint8_t(bits >> 2));
    }
    return out;
}

// Unpacks one gzip or zlib stream, giving no value when it is damaged, cut short or larger than
// `limit` once unpacked. Partial output is never returned.
std::optional<std::vector<uint8_t>> inflateBytes(std::span<const uint8_t> bytes, size_t limit)
{
    // zlib counts its input in a uInt, so a longer span would be cut by the cast below.
    if (bytes.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream stream{};
    // 32 + 15: accept both gzip and zlib headers.
    if (inflateInit2(&stream, 32 + MAX_WBITS) != Z_OK) return std::nullopt;
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    std::vector<uint8_t> out;
    uint8_t chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        // Z_OK means there is more to do and Z_STREAM_END may still bring a last piece of output;
        // every other status ends the loop as a failure.
        if (status != Z_OK && status != Z_STREAM_END) break;
        size_t produced = sizeof(chunk) - stream.avail_out;
        // Tested before the piece is appended, so `out` does not grow past the limit however far a
        // small input expands.
        if (out.size() + produced > limit) {
            status = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), chunk, chunk + produced);
        // No progress with input left means a truncated stream.
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) status = Z_DATA_ERROR;
    }
    // Every way out of the loop comes through here, because zlib's own state has to be released on
    // failure too.
    inflateEnd(&stream);
    // Only a stream that reached its end counts. Bytes after that end are ignored.
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

// Failure is kept for files that cannot make an emitter at all; a bad single setting costs only
// that setting. `sourceName` is used for the log lines alone.
std::optional<EmitterConfig> parseEmitterConfig(std::span<const uint8_t> bytes,
                                                const std::string& sourceName)
{
    const char* name = sourceName.c_str();
    std::string error;
    PlistRoot root = readPropertyList(bytes, error);
    if (!root) {
        log("particle file \"%s\": %s", name, error.c_str());
        return std::nullopt;
    }
    // A borrowed pointer: `root` keeps ownership and frees the list on return, after the last read
    // through `keys`.
    plist_t rootRaw = root.get();
    if (plist_get_node_type(rootRaw) != PLIST_DICT) {
        log("particle file \"%s\": the property list holds no dictionary", name);
        return std::nullopt;
    }

    KeyReader keys(rootRaw);
    EmitterConfig c;

    float total = keys.number("maxParticles");
    // A missing or unusable count reads as 0 and so ends here as well.
    if (!(total >= 1)) {
        log("particle file \"%s\": no particles (maxParticles missing, not a number or below 1)", name);
        return std::nullopt;
    }
    if (total > float(EmitterConfig::kMaxTotalParticles)) {
        log("particle file \"%s\": maxParticles %.0f cut to %u", name, double(total),
            EmitterConfig::kMaxTotalParticles);
        total = float(EmitterConfig::kMaxTotalParticles);
    }
    // The fraction is dropped, so 12.7 gives 12. The cut above has already bounded the value for
    // this conversion.
    c.totalParticles = uint32_t(total);

    // A value number() refused comes back as 0, so the test below does not list the key a second
    // time. An unknown mode keeps the config's default.
    float mode = keys.number("emitterType");
    if (mode == 1) c.mode = EmitterMode::Radius;
    else if (mode != 0) keys.reject("emitterType");

    // Any negative duration reads as endless: only -1 is written by editors, and a system that
    // stops before it starts would be a silent failure.
    c.duration = keys.number("duration", EmitterConfig::kDurationInfinity);
    if (c.duration < 0) c.duration = EmitterConfig::kDurationInfinity;

    c.life = keys.varied("particleLifespan", "particleLifespanVariance");
    // -1 stands for "not given", and an unusable or negative rate is treated alike.
    float rate = keys.has("emissionRate") ? keys.number("emissionRate", -1) : -1;
    // The derived rate keeps about the full count alive: 100 particles living 2 seconds give 50 a
    // second. A lifespan of 0 or less gives rate 0 instead of a division by zero.
    if (rate < 0) rate = c.life.value > 0 ? float(c.totalParticles) / c.life.value : 0;
    c.emissionRate = rate;

    c.angle = keys.varied("angle", "angleVariance");
    c.startSize = keys.varied("startParticleSize", "startParticleSizeVariance");
    // Without a usable finish size the marker says the particle keeps its start size; a plain 0
    // would mean shrinking to nothing.
    c.endSize = {keys.number("finishParticleSize", EmitterConfig::kStartSizeEqualToEndSize),
                 keys.number("finishParticleSizeVariance")};
    c.startSpin = keys.varied("rotationStart", "rotationStartVariance");
    c.endSpin = keys.varied("rotationEnd", "rotationEndVariance");
    // Colours default to 1 in every channel and their variances to 0, so a file without colours
    // gets opaque white with no variation.
    c.startColor = keys.color("startColor", 1);
    c.endColor = keys.color("finishColor", 1);
    c.startColorVariance = keys.color("startColorVariance", 0);
    c.endColorVariance = keys.color("finishColorVariance", 0);
    c.sourcePosition = {keys.number("sourcePositionx"), keys.number("sourcePositiony")};
    c.positionVariance = {keys.number("sourcePositionVariancex"),
                          keys.number("sourcePositionVariancey")};

    // The gravity settings here and the radius settings after them are both read whatever the mode
    // is, so bad values for the unused mode are logged too.
    c.gravity = {keys.number("gravityx"), keys.number("gravityy")};
    c.speed = keys.varied("speed", "speedVariance");
    c.radialAccel = keys.varied("radialAcceleration", "radialAccelVariance");
    c.tangentialAccel = keys.varied("tangentialAcceleration", "tangentialAccelVariance");

    // Particles start at the maximum radius and end at the minimum one.
    c.startRadius = keys.varied("maxRadius", "maxRadiusVariance");
    c.endRadius = keys.varied("minRadius", "minRadiusVariance");
    c.rotatePerSecond = keys.varied("rotatePerSecond", "rotatePerSecondVariance");

    // With neither key present the config's own blend stays. With only one, the other takes its
    // number from the fallbacks below.
    if (keys.has("blendFuncSource") || keys.has("blendFuncDestination")) {
        float src = keys.number("blendFuncSource", 770);
        float dst = keys.number("blendFuncDestination", 771);
        // GL's factors are small numbers; anything outside them (a corrupt 1e17 would not even
        // convert) is a factor that does not exist.
        auto factor = [](float v) { return v >= 0 && v <= 65535 ? uint32_t(v) : 0xFFFFFFFFu; };
        c.blend = BlendFunc::fromGl(factor(src), factor(dst));
    }

    float position = keys.number("positionType");
    if (position == 1) c.positionType = PositionType::Relative;
    else if (position == 2) c.positionType = PositionType::Grouped;
    else if (position != 0) keys.reject("positionType");

    c.textureFileName = keys.text("textureFileName");
    // Records that the file refers to a picture, even if the embedded data later proves unusable.
    c.namesPicture = !c.textureFileName.empty();
    bool isText = false;
    if (auto raw = keys.bytesOrText("textureImageData", isText)) {
        // Has to look at `raw` before the branch below may move its contents away.
        c.namesPicture = c.namesPicture || !raw->empty();
        std::optional<std::vector<uint8_t>> decoded;
        // Text is base64 and has to be decoded first; a data element already holds the bytes
        // themselves.
        if (isText) decoded = decodeBase64(std::string_view(reinterpret_cast<const char*>(raw->data()), raw->size()));
        else decoded = std::move(raw);
        if (!decoded) {
            keys.reject("textureImageData");
        } else if (isCompressed(*decoded)) {
            // Data that will not unpack is listed as rejected and leaves textureImageData unset,
            // while the rest of the config is still returned.
            if (auto inflated = inflateBytes(*decoded)) c.textureImageData = std::move(*inflated);
            else keys.reject("textureImageData");
        } else {
            c.textureImageData = std::move(*decoded);
        }
    }

    if (!keys.rejected().empty())
        log("particle file \"%s\": unusable values for %s, using defaults", name, keys.rejected().c_str());
    return c;
}

}  // namespace engine
