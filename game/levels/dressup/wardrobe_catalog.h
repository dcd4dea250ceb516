// The ten wardrobe categories of the dress-up level and the pictures of every item.
//
// A category is known by its code 1 to 10, in the order of the left column: hair style, hair
// band, ear rings, necklace, dress, leggings, top, skirt, sandals, wand. Each has a thumbnail
// pattern for the side panel, a worn pattern for the character's part (both formatted with the
// item number), the paging of its side panel, the global that holds what is worn and the starting
// piece put back when the worn item is taken off (0: none, the part is hidden instead).
//
// Both the dress-up scene and the dressed character (also built by the photo level) read this
// table, so a worn picture is named in one place only.
#pragma once

#include <cstdint>
#include <string>

// Which set of praise lines a category's new item gets.
enum class PraiseGroup { Colour, Short, Dress, Footwear };

struct WardrobeCategory {
    int code;                // 1 to 10
    const char* name;        // for dumps and logs
    const char* thumbnail;   // side-panel picture, "%d" = item 1..count
    const char* worn;        // the character's picture, "%d" = item (or the starting piece)
    int count;               // thumbnails
    int pageSize;            // thumbnails on one page of the side panel
    float spacing;           // design units between thumbnails of a page
    float top;               // design y of the first thumbnail of a page
    int32_t* flag;           // the global of what is worn
    int baseValue;           // the starting piece; 0: none
    PraiseGroup praise;
};

constexpr int kWardrobeCategoryCount = 10;

// Category codes by name.
namespace wardrobe {
constexpr int kHair = 1;
constexpr int kHairBand = 2;
constexpr int kEarRings = 3;
constexpr int kNecklace = 4;
constexpr int kDress = 5;
constexpr int kLeggings = 6;
constexpr int kTop = 7;
constexpr int kSkirt = 8;
constexpr int kSandals = 9;
constexpr int kWand = 10;
}  // namespace wardrobe

// The category of a code 1 to 10 (asserts on anything else).
const WardrobeCategory& wardrobeCategory(int code);
// True for a code 1 to 10.
bool isWardrobeCategory(int code);

// A picture name from a pattern with one "%d" (or two, for `formatPicture2`).
std::string formatPicture(const char* pattern, int value);
std::string formatPicture2(const char* pattern, int first, int second);

// The worn picture of item `value` of a category.
inline std::string wornPicture(int code, int value) { return formatPicture(wardrobeCategory(code).worn, value); }
// The thumbnail of item `value` (1 to count) of a category.
inline std::string thumbnailPicture(int code, int value)
{
    return formatPicture(wardrobeCategory(code).thumbnail, value);
}
