#include "engine/property_list.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace engine {

namespace {

// ---- XML ----------------------------------------------------------------------------------------
//
// The scan follows libplist's reader where it matters for nesting: comments, processing
// instructions, CDATA sections and declarations hold no elements, a double-quoted attribute value
// may hold `>`, and a closing tag that does not match makes the whole file fail. It counts every
// element that is not self-closing, so it never counts fewer levels than the library builds, even
// in a file the library gives up on halfway (it frees what it built by then, recursively).

size_t findFrom(std::string_view text, size_t from, std::string_view what)
{
    return from > text.size() ? std::string_view::npos : text.find(what, from);
}

bool xmlNestingWithin(std::string_view text, int limit)
{
    int depth = 0;
    for (size_t at = text.find('<'); at != std::string_view::npos; at = findFrom(text, at, "<")) {
        const std::string_view rest = text.substr(at);
        std::string_view end = ">";
        if (rest.starts_with("<!--")) end = "-->";
        else if (rest.starts_with("<![CDATA[")) end = "]]>";
        else if (rest.starts_with("<?")) end = "?>";
        if (rest.starts_with("<!") || rest.starts_with("<?")) {
            const size_t close = findFrom(text, at + 2, end);
            if (close == std::string_view::npos) return true;   // the reader stops here too
            at = close + end.size();
            continue;
        }
        if (rest.starts_with("</")) {
            if (depth > 0) --depth;
            const size_t close = findFrom(text, at + 2, ">");
            if (close == std::string_view::npos) return true;
            at = close + 1;
            continue;
        }
        // An opening tag: its end is the first `>` outside a double-quoted value.
        size_t i = at + 1;
        bool quoted = false;
        for (; i < text.size(); ++i) {
            if (text[i] == '"') quoted = !quoted;
            else if (text[i] == '>' && !quoted) break;
        }
        if (i == text.size()) return true;   // an unfinished tag ends the reading
        if (text[i - 1] != '/' && ++depth > limit + 2) return false;
        at = i + 1;
    }
    return true;
}

// ---- binary -------------------------------------------------------------------------------------
//
// A binary list is a table of objects, each found by its offset; arrays, sets and dictionaries
// hold the indices of other objects. The walk measures, for each object once, how deep the
// containers under it nest and how many values the library makes when it copies it for every
// reference, and refuses an object that refers back to itself. It also refuses a string holding a
// NUL byte: the library cuts such a binary string at the NUL without a word, so no reader could
// tell it from a good one.

constexpr const char* kTooDeep = "nested too deep";
constexpr const char* kBadObjects = "its objects refer outside the file or to themselves";
constexpr const char* kTooManyValues = "its shared objects make too many values";
constexpr const char* kNulInString = "a string holds a NUL byte";

struct BinaryList {
    std::span<const uint8_t> bytes;
    size_t offsetSize = 0, refSize = 0;
    uint64_t objectCount = 0, top = 0, tableAt = 0;
};

uint64_t readBigEndian(const uint8_t* p, size_t size)
{
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value = value << 8 | p[i];
    return value;
}

std::optional<BinaryList> readTrailer(std::span<const uint8_t> bytes)
{
    constexpr size_t kHeader = 8, kTrailer = 32;
    if (bytes.size() < kHeader + kTrailer) return std::nullopt;
    const uint8_t* t = bytes.data() + bytes.size() - kTrailer;
    BinaryList list;
    list.bytes = bytes;
    list.offsetSize = t[6];
    list.refSize = t[7];
    list.objectCount = readBigEndian(t + 8, 8);
    list.top = readBigEndian(t + 16, 8);
    list.tableAt = readBigEndian(t + 24, 8);
    const uint64_t objectsEnd = bytes.size() - kTrailer;
    if (list.offsetSize < 1 || list.offsetSize > 8 || list.refSize < 1 || list.refSize > 8) return std::nullopt;
    if (list.objectCount == 0 || list.top >= list.objectCount) return std::nullopt;
    if (list.tableAt < kHeader || list.tableAt > objectsEnd) return std::nullopt;
    if (list.objectCount > (objectsEnd - list.tableAt) / list.offsetSize) return std::nullopt;
    return list;
}

struct Object {
    bool container = false;            // an array, set or dictionary
    std::vector<uint64_t> children;    // the objects it refers to
};

// One object of the table, or the reason it cannot be read.
const char* readObject(const BinaryList& list, uint64_t index, Object& object)
{
    const uint8_t* entry = list.bytes.data() + list.tableAt + index * list.offsetSize;
    const uint64_t offset = readBigEndian(entry, list.offsetSize);
    if (offset < 8 || offset >= list.tableAt) return kBadObjects;
    size_t at = size_t(offset);
    const uint8_t marker = list.bytes[at++];
    const uint8_t type = marker >> 4;
    const bool isArray = type == 0xA || type == 0xB || type == 0xC;
    const bool isDict = type == 0xD;
    const bool isText = type == 0x5 || type == 0x6;   // ASCII, UTF-16
    object.container = isArray || isDict;
    if (!object.container && !isText) return nullptr;

    uint64_t count = marker & 0x0F;
    if (count == 0x0F) {
        // The count follows as an integer object of 1, 2, 4 or 8 bytes.
        if (at >= list.tableAt) return kBadObjects;
        const uint8_t intMarker = list.bytes[at++];
        if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return kBadObjects;
        const size_t size = size_t(1) << (intMarker & 0x0F);
        if (list.tableAt - at < size) return kBadObjects;
        count = readBigEndian(list.bytes.data() + at, size);
        at += size;
    }
    if (isText) {
        const size_t unit = type == 0x5 ? 1 : 2;
        if (count > (list.tableAt - at) / unit) return kBadObjects;
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* c = list.bytes.data() + at + i * unit;
            if (c[0] == 0 && (unit == 1 || c[1] == 0)) return kNulInString;
        }
        return nullptr;
    }
    const uint64_t refs = isDict ? count * 2 : count;
    if ((isDict && count > std::numeric_limits<uint64_t>::max() / 2) || refs > (list.tableAt - at) / list.refSize)
        return kBadObjects;
    object.children.reserve(size_t(refs));
    for (uint64_t r = 0; r < refs; ++r) {
        const uint64_t child = readBigEndian(list.bytes.data() + at + r * list.refSize, list.refSize);
        if (child >= list.objectCount) return kBadObjects;
        object.children.push_back(child);
    }
    return nullptr;
}

const char* binaryRefusal(std::span<const uint8_t> bytes, int limit)
{
    const std::optional<BinaryList> list = readTrailer(bytes);
    if (!list) return kBadObjects;

    enum : uint8_t { kUnseen, kOpen, kDone };
    struct Measure {
        uint8_t state = kUnseen;
        int depth = 0;
        uint64_t values = 0;
    };
    // One entry per object: the table holds one offset of at least a byte per object, so this is
    // no larger than the file.
    std::vector<Measure> measures(size_t(list->objectCount));
    struct Frame {
        uint64_t index;
        Object object;
        size_t next = 0;
    };
    // The path from the top object down; every frame but the last is a container.
    std::vector<Frame> stack;
    auto open = [&](uint64_t index) -> const char* {
        if (stack.size() > size_t(limit)) return kTooDeep;
        Object object;
        if (const char* refusal = readObject(*list, index, object)) return refusal;
        measures[size_t(index)].state = kOpen;
        stack.push_back({index, std::move(object)});
        return nullptr;
    };
    if (const char* refusal = open(list->top)) return refusal;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.object.children.size()) {
            const uint64_t child = frame.object.children[frame.next++];
            const Measure& m = measures[size_t(child)];
            if (m.state == kOpen) return kBadObjects;   // refers to itself through its children
            if (m.state == kUnseen)
                if (const char* refusal = open(child)) return refusal;
            continue;
        }
        Measure& m = measures[size_t(frame.index)];
        int deepest = 0;
        uint64_t values = 1;
        for (uint64_t child : frame.object.children) {
            const Measure& c = measures[size_t(child)];
            deepest = std::max(deepest, c.depth);
            values += c.values;
            if (values > kMaxPlistValues) return kTooManyValues;
        }
        m.depth = frame.object.container ? deepest + 1 : 0;
        m.values = values;
        m.state = kDone;
        if (m.depth > limit) return kTooDeep;
        stack.pop_back();
    }
    return nullptr;
}

// The library's own test: binary by its magic, XML otherwise.
bool isBinary(std::span<const uint8_t> bytes) { return bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist00", 8) == 0; }

// Why the library must not be given these bytes, or nullptr when it may.
const char* refusal(std::span<const uint8_t> bytes, int limit)
{
    if (isBinary(bytes)) return binaryRefusal(bytes, limit);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return xmlNestingWithin(text, limit) ? nullptr : kTooDeep;
}

}  // namespace

void PlistFree::operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }

bool plistNestingWithin(std::span<const uint8_t> bytes, int limit) { return refusal(bytes, limit) == nullptr; }

PlistRoot readPropertyList(std::span<const uint8_t> bytes, std::string& error)
{
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) {
        error = "empty or too large";
        return nullptr;
    }
    if (const char* reason = refusal(bytes, kMaxPlistNesting)) {
        error = reason == kTooDeep ? "nested deeper than " + std::to_string(kMaxPlistNesting) + " levels" : reason;
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size()), &root);
    if (!root) error = "not a readable property list";
    return PlistRoot(root);
}

std::optional<std::string_view> plistText(void* node)
{
    if (!node || plist_get_node_type(static_cast<plist_t>(node)) != PLIST_STRING) return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(static_cast<plist_t>(node), &length);
    if (!text) return std::string_view();
    const std::string_view value(text, size_t(length));
    if (value.find('\0') != std::string_view::npos) return std::nullopt;
    return value;
}

}  // namespace engine
