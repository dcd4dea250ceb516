#include "services/multi_language.h"

#include "app/game_app.h"
#include "app/globals.h"

#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/property_list.h"
#include "engine/trace.h"

#include <plist/plist.h>

#include <cstdint>
#include <deque>

namespace {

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
    const uint64_t frame = engine::Director::hasCurrent() ? engine::Director::current().getFrameCount() : 0;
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
    // A table that cannot be had is reported like every resource that could not be loaded.
    if (path.empty()) {
        engine::log("texts: \"%s\" not found", kTableFile);
        engine::traceMissing(kTableFile);
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> bytes = engine::FileUtils::current().readFile(path);
    if (!bytes) {
        engine::traceMissing(kTableFile);  // readFile has logged
        return std::nullopt;
    }
    std::string error;
    engine::PlistRoot root = engine::readPropertyList(*bytes, error);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
        engine::log("texts: %s: %s", path.c_str(), root ? "not a property-list dictionary" : error.c_str());
        engine::traceMissing(kTableFile);
        return std::nullopt;
    }
    plist_t rootRaw = root.get();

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
    const std::optional<std::string_view> text = engine::plistText(plist_array_get_item(entry, uint32_t(column)));
    if (!text) {
        engine::log("texts: column %d of \"%.60s\" is not a string without NUL bytes", column, keyText.c_str());
        return std::nullopt;
    }
    return std::string(*text);
}

}  // namespace multi_language

const char* KelMultiLanguageString(std::string key)
{
    LanguageID = GameApp::storedLanguageId();
    const std::string path = engine::FileUtils::current().fullPathForFilename(multi_language::kTableFile);
    std::optional<std::string> text = multi_language::lookUp(path, key, LanguageID);
    return keepForThisFrame(text ? std::move(*text) : std::move(key));
}
