// The placeholder content: every name the game's code asks for is provided, and every generated
// file reads back through the engine's own loaders.
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

#include "engine/image.h"
#include "engine/trace.h"

#include <nlohmann/json.hpp>
#include "recipe.h"

#include "levels/bath/bath_layout.h"

#include "engine/particle_config.h"
#include "engine/skeleton_atlas.h"
#include "engine/skeleton_data.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> manifestNames()
{
    assetgen::Manifest manifest;
    std::string error;
    EXPECT_TRUE(manifest.loadFile(MOONPETAL_ASSET_MANIFEST, error)) << error;
    std::vector<std::string> names;
    for (const assetgen::Resource& r : manifest.resources()) names.push_back(r.name);
    return names;
}

// The code without its comments (examples in comments are not requests for files).
std::string withoutComments(const std::string& text)
{
    std::string out;
    bool inString = false;
    for (size_t k = 0; k < text.size(); ++k) {
        char c = text[k];
        if (inString) {
            out += c;
            if (c == '\\' && k + 1 < text.size()) out += text[++k];
            else if (c == '"' || c == '\n') inString = false;
        } else if (c == '/' && k + 1 < text.size() && text[k + 1] == '/') {
            while (k < text.size() && text[k] != '\n') ++k;
            out += '\n';
        } else if (c == '/' && k + 1 < text.size() && text[k + 1] == '*') {
            size_t end = text.find("*/", k + 2);
            k = end == std::string::npos ? text.size() : end + 1;
        } else {
            if (c == '"' && (k == 0 || text[k - 1] != '\'')) inString = true;
            out += c;
        }
    }
    return out;
}

// Quoted names with a resource extension in C++ text; printf patterns stay as they are.
std::vector<std::string> quotedNames(const std::string& text)
{
    static const char* const kExts[] = {".png", ".plist", ".json", ".atlas", ".mp3", ".wav", ".ttf"};
    std::vector<std::string> out;
    for (size_t open = text.find('"'); open != std::string::npos;) {
        size_t close = open + 1;
        while (close < text.size() && text[close] != '"' && text[close] != '\n') close += text[close] == '\\' ? 2 : 1;
        if (close >= text.size()) break;
        if (text[close] == '"') {
            std::string word = text.substr(open + 1, close - open - 1);
            for (const char* ext : kExts) {
                size_t n = std::strlen(ext);
                if (word.size() > n && word.compare(word.size() - n, n, ext) == 0 && word.find('\\') == std::string::npos) out.push_back(word);
            }
            open = text.find('"', close + 1);
        } else {
            open = text.find('"', close);
        }
    }
    return out;
}

// Whether `name` fits a printf-style pattern: %d (%i, %u, %02d ...) one or more digits, %s anything.
bool fitsPattern(const char* name, const char* pattern)
{
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '%' && pattern[1] != '\0') {
        const char* f = pattern + 1;
        while (std::isdigit(static_cast<unsigned char>(*f))) ++f;
        if (*f == 'd' || *f == 'i' || *f == 'u') {
            if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
            for (const char* n = name; std::isdigit(static_cast<unsigned char>(*n)); ++n)
                if (fitsPattern(n + 1, f + 1)) return true;
            return false;
        }
        for (const char* n = name;; ++n) {
            if (fitsPattern(n, f + 1)) return true;
            if (*n == '\0') return false;
        }
    }
    return *name == *pattern && fitsPattern(name + 1, pattern + 1);
}

class MissingWatch : public engine::TraceSink {
public:
    void event(std::string_view ev, const nlohmann::json&) override
    {
        if (ev == "missing") ++missing;
    }
    int missing = 0;
};

}  // namespace

TEST(Assets, QuotedNamesMatchPatterns)
{
    EXPECT_EQ(quotedNames(R"(a("Fb_Tool%d.png"); b("Main Screen.mp3"); c("x.txt");)"),
              (std::vector<std::string>{"Fb_Tool%d.png", "Main Screen.mp3"}));
    EXPECT_EQ(quotedNames(withoutComments("// \"a.png\"\nx(\"b.mp3\"); /* \"c.png\" */ y(\"//d.png\");")),
              (std::vector<std::string>{"b.mp3", "//d.png"}));
    EXPECT_TRUE(fitsPattern("dressup_eyeLances_6_3.png", "dressup_eyeLances_%d_%d.png"));
    EXPECT_TRUE(fitsPattern("SpineDataFlag_x.png", "SpineDataFlag_%s.png"));
    EXPECT_TRUE(fitsPattern("Setting_12_1.png", "Setting_%d_1.png"));
    EXPECT_FALSE(fitsPattern("Fb_Tool.png", "Fb_Tool%d.png"));
    EXPECT_FALSE(fitsPattern("Fb_Tool3.png", "Fb_Tool%d.plist"));
}

TEST(Assets, EveryNameInTheGameIsInTheManifest)
{
    std::vector<std::string> names = manifestNames();
    std::set<std::string> exact(names.begin(), names.end());
    std::set<std::string> missing;
    int scanned = 0;
    for (const auto& file : fs::recursive_directory_iterator(MOONPETAL_GAME_SOURCES)) {
        std::string ext = file.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        for (const std::string& name : quotedNames(withoutComments(readFile(file.path())))) {
            ++scanned;
            if (exact.count(name)) continue;
            if (name.find('%') != std::string::npos) {
                bool any = false;
                for (const std::string& n : names) any = any || fitsPattern(n.c_str(), name.c_str());
                if (any) continue;
            }
            missing.insert(name + "  (" + file.path().filename().string() + ")");
        }
    }
    std::string list;
    for (const std::string& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "names the game asks for but the manifest lacks:" << list;
    EXPECT_GT(scanned, 0);
}

TEST(Assets, EveryGeneratedFileLoads)
{
    assetgen::Manifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.loadFile(MOONPETAL_ASSET_MANIFEST, error)) << error;
    fs::path dir = MOONPETAL_RESOURCE_DIR;
    MissingWatch watch;
    engine::setTraceSink(&watch);
    std::vector<std::string> bad;
    int pictures = 0;
    for (const assetgen::Resource& r : manifest.resources()) {
        fs::path path = dir / r.name;
        std::string ext = path.extension().string();
        if (r.kind == assetgen::Kind::Written) continue;
        bool sound = r.kind == assetgen::Kind::Voice || r.kind == assetgen::Kind::Effect || r.kind == assetgen::Kind::Music;
        if (!fs::exists(path)) {
            // Sounds are left out on machines without the speech and sound tools.
            if (!sound) bad.push_back(r.name + ": not generated");
            continue;
        }
        if (sound && fs::file_size(path) < 200) bad.push_back(r.name + ": empty sound");
        if (ext == ".png") {
            ++pictures;
            auto image = engine::Image::loadPng(path.string());
            if (!image || image->empty()) bad.push_back(r.name + ": unreadable picture");
        }
        if (r.kind == assetgen::Kind::Particle) {
            std::string bytes = readFile(path);
            auto config = engine::parseEmitterConfig(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), r.name);
            if (!config) bad.push_back(r.name + ": unreadable particle file");
            else if (!fs::exists(dir / config->textureFileName)) bad.push_back(r.name + ": texture " + config->textureFileName + " missing");
        }
        if (r.kind == assetgen::Kind::Skeleton && ext == ".json") {
            std::string err;
            auto data = engine::SkeletonData::parse(readFile(path), 1, &err);
            if (!data) {
                bad.push_back(r.name + ": " + err);
            } else {
                for (const char* anim : {"Idle", "Idle_EB", "Left", "Right", "Up", "Down", "Happy"})
                    if (!data->findAnimation(anim)) bad.push_back(r.name + ": no animation " + anim);
            }
        }
        if (r.kind == assetgen::Kind::Skeleton && ext == ".atlas") {
            std::string err;
            auto atlas = engine::SkeletonAtlas::parse(readFile(path), &err);
            if (!atlas) bad.push_back(r.name + ": " + err);
            else if (!atlas->findRegion("eyes")) bad.push_back(r.name + ": no eyes region");
        }
    }
    engine::setTraceSink(nullptr);
    std::string list;
    for (const std::string& b : bad) list += "\n  " + b;
    EXPECT_TRUE(bad.empty()) << list;
    EXPECT_EQ(watch.missing, 0);
    EXPECT_GT(pictures, 500);
}

// The opaque part of a picture, in fractions of its size (left, bottom, width, height).
engine::Rect opaquePart(const engine::Image& image)
{
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y)[3] > 128) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    const float w = float(image.width()), h = float(image.height());
    return {x0 / w, 1 - (y1 + 1) / h, (x1 + 1 - x0) / w, (y1 + 1 - y0) / h};
}

// Pictures whose drawn part the game lines up with something: the held head towel's cloth and the
// wrapped towel (the towel glides from one onto the other), a lipstick's tip at its top edge (it
// is held with that edge on the point it paints), and the dryer's nozzle where its air comes out.
TEST(Assets, DrawnPartsSitWhereTheGameLinesThemUp)
{
    using namespace bath;
    struct Case {
        const char* picture;
        float midX, midY, width;  // fractions; a negative value is not checked
        float top;
    };
    const Case cases[] = {
        {"Fb_towel-use new.png", kHeadTowelClothCentre.x, kHeadTowelClothCentre.y, kHeadTowelClothWidth, -1},
        {"Fb_towel-head.png", kWrappedTowelPart.getMidX(), kWrappedTowelPart.getMidY(), kWrappedTowelPart.size.width,
         kWrappedTowelPart.getMaxY()},
        {"simmple_lip_stick_1.png", 0.5f, -1, -1, 1},
        {"tatoo_lip_stick_8.png", 0.5f, -1, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        auto image = engine::Image::loadPng((fs::path(MOONPETAL_RESOURCE_DIR) / c.picture).string());
        ASSERT_TRUE(image && !image->empty());
        const engine::Rect part = opaquePart(*image);
        const float tolerance = 0.02f;
        const std::pair<float, float> checks[] = {
            {c.midX, part.getMidX()}, {c.midY, part.getMidY()}, {c.width, part.size.width}, {c.top, part.getMaxY()}};
        for (int k = 0; k < 4; ++k) {
            if (checks[k].first < 0) continue;
            EXPECT_NEAR(checks[k].second, checks[k].first, tolerance) << "check " << k;
        }
    }

    // The air leaves at the end of the dryer it points with: the left end, level with the barrel
    auto dryer = engine::Image::loadPng((fs::path(MOONPETAL_RESOURCE_DIR) / "Fb_dryeruse.png").string());
    ASSERT_TRUE(dryer && !dryer->empty());
    const engine::Rect part = opaquePart(*dryer);
    const float w = float(dryer->width()), h = float(dryer->height());
    EXPECT_NEAR(part.getMinX() * w, kDryerAirAt.x, 10);
    EXPECT_GE(kDryerAirAt.y, part.getMinY() * h);
    EXPECT_LE(kDryerAirAt.y, part.getMaxY() * h);
}

// The dressed character's layers (body, clothes, jewellery) are placed by design point; none of
// them may be cut off at its picture's sides, where nothing covers the cut (a flared skirt, a
// long sleeve, the hand at the end of her arm).
TEST(Assets, DressedCharacterLayersAreWholeAtTheirSides)
{
    assetgen::Manifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.loadFile(MOONPETAL_ASSET_MANIFEST, error)) << error;
    int layers = 0;
    for (const assetgen::Resource& r : manifest.resources()) {
        if (r.kind != assetgen::Kind::Picture || r.name.rfind("Phase5_Dressup_", 0) != 0 || !r.entry ||
            r.entry->param("at", "").empty())
            continue;
        auto image = engine::Image::loadPng((fs::path(MOONPETAL_RESOURCE_DIR) / r.name).string());
        ASSERT_TRUE(image && !image->empty()) << r.name;
        ++layers;
        int cut = 0;
        for (int y = 0; y < image->height(); ++y)
            cut += (image->pixel(0, y)[3] > 128) + (image->pixel(image->width() - 1, y)[3] > 128);
        EXPECT_EQ(cut, 0) << r.name;
    }
    EXPECT_GT(layers, 50);
}

// Calls `each` with every generated picture whose manifest entry `wanted` picks, decoded; returns
// how many there were.
template <class Wanted, class Each>
int forEachPicture(Wanted wanted, Each each)
{
    assetgen::Manifest manifest;
    std::string error;
    EXPECT_TRUE(manifest.loadFile(MOONPETAL_ASSET_MANIFEST, error)) << error;
    int count = 0;
    for (const assetgen::Resource& r : manifest.resources()) {
        if (r.kind != assetgen::Kind::Picture || !r.entry || !wanted(*r.entry)) continue;
        auto image = engine::Image::loadPng((fs::path(MOONPETAL_RESOURCE_DIR) / r.name).string());
        EXPECT_TRUE(image && !image->empty()) << r.name;
        if (!image || image->empty()) continue;
        ++count;
        each(r.name, *image);
    }
    return count;
}

// The parts laid over her face (blush glows, eye shadow, false lashes, ear rings, the lash hint)
// are whole inside their pictures: where one reaches its picture's edge the face shows a straight
// cut. Her body and hair run out of the frame and are left out.
TEST(Assets, FacePartsAreWholeInsideTheirPictures)
{
    const int parts = forEachPicture(
        [](const assetgen::Entry& e) {
            const std::string part = e.param("part", "");
            return e.param("look", "") == "face" && part != "body" && part != "hair";
        },
        [](const std::string& name, const engine::Image& image) {
            const int w = image.width(), h = image.height();
            int edge = 0;
            for (int x = 0; x < w; ++x) edge = std::max({edge, int(image.pixel(x, 0)[3]), int(image.pixel(x, h - 1)[3])});
            for (int y = 0; y < h; ++y) edge = std::max({edge, int(image.pixel(0, y)[3]), int(image.pixel(w - 1, y)[3])});
            EXPECT_LE(edge, 8) << name;
        });
    EXPECT_GT(parts, 100);
}

// The cards of one set of choices (colours, styles, jewellery) are told apart at a glance: any two
// of them differ in a visible share of their pixels.
TEST(Assets, ChoiceCardsOfOneSetLookDifferent)
{
    assetgen::Manifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.loadFile(MOONPETAL_ASSET_MANIFEST, error)) << error;
    std::map<std::string, std::vector<std::string>> sets;
    for (const assetgen::Resource& r : manifest.resources())
        if (r.kind == assetgen::Kind::Picture && r.entry && r.entry->param("look", "") == "thumb" &&
            r.entry->pattern.find("%d") != std::string::npos)
            sets[r.entry->pattern].push_back(r.name);
    int compared = 0;
    for (const auto& [pattern, names] : sets) {
        if (names.size() < 2) continue;
        std::vector<engine::Image> cards;
        for (const std::string& name : names) {
            auto image = engine::Image::loadPng((fs::path(MOONPETAL_RESOURCE_DIR) / name).string());
            ASSERT_TRUE(image && !image->empty()) << name;
            cards.push_back(std::move(*image));
        }
        double least = 1;
        for (size_t i = 0; i < cards.size(); ++i)
            for (size_t j = i + 1; j < cards.size(); ++j) {
                const engine::Image &a = cards[i], &b = cards[j];
                ASSERT_EQ(a.width(), b.width()) << pattern;
                ASSERT_EQ(a.height(), b.height()) << pattern;
                int differ = 0;
                for (int y = 0; y < a.height(); ++y)
                    for (int x = 0; x < a.width(); ++x) {
                        const uint8_t *p = a.pixel(x, y), *q = b.pixel(x, y);
                        int d = 0;
                        for (int k = 0; k < 4; ++k) d += std::abs(int(p[k]) - int(q[k]));
                        differ += d > 60;
                    }
                least = std::min(least, double(differ) / (a.width() * a.height()));
                ++compared;
            }
        EXPECT_GE(least, 0.01) << pattern;
    }
    EXPECT_GT(compared, 100);
}

// A choice card's item stays inside the card: nothing is drawn over the card's pink rim (away from
// its rounded corners).
TEST(Assets, ChoiceCardItemsStayInsideTheirCards)
{
    const int cards = forEachPicture(
        [](const assetgen::Entry& e) { return e.param("look", "") == "thumb" && e.param("card", "").empty(); },
        [](const std::string& name, const engine::Image& image) {
            const int w = image.width(), h = image.height(), corner = std::min(w, h) / 4;
            auto rim = [&](int x, int y) {
                const uint8_t* p = image.pixel(x, y);
                return std::abs(p[0] - 0xf0) + std::abs(p[1] - 0x62) + std::abs(p[2] - 0x92) < 60;
            };
            int over = 0;
            for (int x = corner; x < w - corner; ++x) over += !rim(x, 2) + !rim(x, h - 3);
            for (int y = corner; y < h - corner; ++y) over += !rim(2, y) + !rim(w - 3, y);
            EXPECT_EQ(over, 0) << name;
        });
    EXPECT_GT(cards, 100);
}

// Unlabelled choice cards show their item in the middle of the card: the empty card above it and
// below it are alike, for a short style, skirt or dress as for the long ones whose length sets the
// cards' scale, for a band on its stand-in head and for the small eye, brow and tattoo marks.
TEST(Assets, ChoiceCardsShowTheirItemInTheMiddle)
{
    const int cards = forEachPicture(
        [](const assetgen::Entry& e) { return e.param("look", "") == "thumb" && e.param("label", "").empty(); },
        [](const std::string& name, const engine::Image& image) {
            // Rows are read between the rounded corners, inside the rim
            const int w = image.width(), h = image.height(), inset = 6, corner = std::min(w, h) / 4;
            int top = -1, bottom = -1;
            for (int y = inset; y < h - inset; ++y)
                for (int x = corner; x < w - corner; ++x) {
                    const uint8_t* p = image.pixel(x, y);
                    if (std::abs(p[0] - 0xff) + std::abs(p[1] - 0xf3) + std::abs(p[2] - 0xf8) > 60) {
                        if (top < 0) top = y;
                        bottom = y;
                        break;
                    }
                }
            ASSERT_GE(top, 0) << name << " shows nothing";
            const int above = top - inset, below = h - inset - 1 - bottom;
            EXPECT_LE(std::abs(above - below), h / 8) << name << ": " << above << " above, " << below << " below";
        });
    EXPECT_GT(cards, 30);
}

TEST(Assets, TextTableHasTheStoryInFourLanguages)
{
    std::string bytes = readFile(fs::path(MOONPETAL_RESOURCE_DIR) / "MultiLanguage.plist");
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(plist_get_node_type(root), PLIST_DICT);
    EXPECT_EQ(plist_dict_get_size(root), 6u);
    const char* key = "The hole was too deep, there were also dice, candle, kiwi and jug.";
    plist_t row = plist_dict_get_item(root, key);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(plist_array_get_size(row), 4u);
    char* english = nullptr;
    char* german = nullptr;
    plist_get_string_val(plist_array_get_item(row, 0), &english);
    plist_get_string_val(plist_array_get_item(row, 3), &german);
    EXPECT_STREQ(english, key);
    EXPECT_NE(std::string(german).find("Würfel"), std::string::npos);
    free(english);
    free(german);
    plist_free(root);
}
