#include "services/multi_language.h"

#include "app/game_app.h"
#include "app/globals.h"

#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"

#include <plist/plist.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>

namespace {

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

// The texts handed out during one frame. A deque keeps earlier entries in place while new ones
// are added, so every pointer given out this frame stays valid until the frame is over.
struct FrameTexts {
    uint64_t frame = 0;
    std::deque<std::string> texts;
};

FrameTexts& frameTexts()
{
    static FrameTexts texts;
    return texts;
}

const char* keepForThisFrame(std::string text)
{
    FrameTexts& kept = frameTexts();
    const engine::Director* director = engine::Director::getInstance();
    const uint64_t frame = director ? director->getFrameCount() : 0;
    // Outside a running director every call happens in "frame 0"; a generous bound keeps such a
    // caller (a tool, a test) from growing the list forever.
    constexpr size_t kMaxTextsPerFrame = 1024;
    if (frame != kept.frame || kept.texts.size() >= kMaxTextsPerFrame) {
        kept.texts.clear();
        kept.frame = frame;
    }
    kept.texts.push_back(std::move(text));
    return kept.texts.back().c_str();
}

}  // namespace

namespace multi_language {

std::optional<std::string> lookUp(const std::string& path, std::string_view key, int column)
{
    if (path.empty()) {
        engine::log("texts: \"%s\" not found", kTableFile);
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> bytes = engine::FileUtils::current().readFile(path);
    if (!bytes) return std::nullopt;  // readFile has logged
    if (bytes->empty() || bytes->size() > std::numeric_limits<uint32_t>::max()) {
        engine::log("texts: %s is empty or too large", path.c_str());
        return std::nullopt;
    }

    plist_t rootRaw = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes->data()), uint32_t(bytes->size()), &rootRaw);
    PlistHandle root(rootRaw);
    if (!rootRaw || plist_get_node_type(rootRaw) != PLIST_DICT) {
        engine::log("texts: %s is not a property-list dictionary", path.c_str());
        return std::nullopt;
    }

    // The table's keys are C strings: a key with a NUL inside can never be one of them.
    const std::string keyText(key);
    plist_t entry = keyText.find('\0') == std::string::npos ? plist_dict_get_item(rootRaw, keyText.c_str()) : nullptr;
    if (!entry) {
        engine::log("texts: no entry for \"%.60s\"", keyText.c_str());
        return std::nullopt;
    }
    if (plist_get_node_type(entry) != PLIST_ARRAY) {
        engine::log("texts: the entry for \"%.60s\" is not an array", keyText.c_str());
        return std::nullopt;
    }
    const uint32_t columns = plist_array_get_size(entry);
    if (column < 0 || uint32_t(column) >= columns) {
        engine::log("texts: \"%.60s\" has no column %d (%u columns)", keyText.c_str(), column, columns);
        return std::nullopt;
    }
    plist_t text = plist_array_get_item(entry, uint32_t(column));
    if (!text || plist_get_node_type(text) != PLIST_STRING) {
        engine::log("texts: column %d of \"%.60s\" is not a string", column, keyText.c_str());
        return std::nullopt;
    }
    uint64_t length = 0;
    const char* characters = plist_get_string_ptr(text, &length);
    if (!characters) return std::string();
    return std::string(characters, size_t(length));
}

}  // namespace multi_language

const char* KelMultiLanguageString(std::string key)
{
    LanguageID = GameApp::storedLanguageId();
    const std::string path = engine::FileUtils::current().fullPathForFilename(multi_language::kTableFile);
    std::optional<std::string> text = multi_language::lookUp(path, key, LanguageID);
    return keepForThisFrame(text ? std::move(*text) : std::move(key));
}
