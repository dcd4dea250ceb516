/*
 * Keeps the wardrobe's constant table and turns its printf patterns into picture names. Rows point
 * at the wardrobe globals instead of copying them, so reading through `flag` gives the current
 * choice.
 */
#include "levels/dressup/wardrobe_catalog.h"

#include "app/globals.h"

#include <cassert>
#include <cstdio>

namespace {

// Rows must stay in code order, because lookup goes by position and does not compare `code`. A
// starting piece may lie just past `count`: hair has thumbnails 1 to 9 but starts with picture 10,
// which the side panel therefore doesn't offer.
const WardrobeCategory kCategories[kWardrobeCategoryCount] = {
    {1, "hair", "Phase5_Dressup_HairThmb_%d.png", "Phase5_Dressup_HairUse_%d.png", 9, 4, 150, 780,
     &HairFlag, 10, PraiseGroup::Colour},
    {2, "hairBand", "Phase5_Dressup_HairBandThmb_%d.png", "Phase5_Dressup_HairBandUse_%d.png", 10, 5,
     110, 790, &HairBandFlag, 0, PraiseGroup::Short},
    {3, "earRings", "Phase5_Dressup_EarRingThmb_%d.png", "Phase5_Dressup_EarRingUse_%d.png", 10, 4,
     135, 780, &EaringFlag, 0, PraiseGroup::Short},
    {4, "necklace", "Phase5_Dressup_NecklessThmb_%d.png", "Phase5_Dressup_NecklessUse_%d.png", 10, 5,
     110, 800, &NecklessFlag, 0, PraiseGroup::Short},
    {5, "dress", "Phase5_DressThmb_%d.png", "Phase5_DressUse_%d.png", 9, 3, 220, 770, &DressFlag, 10,
     PraiseGroup::Dress},
    {6, "leggings", "Phase5_Dressup_LegisThmb_%d.png", "Phase5_Dressup_LegisUse_%d.png", 8, 3, 200,
     750, &LegisFlag, 0, PraiseGroup::Colour},
    {7, "top", "Phase5_Dressup_TopThmb_%d.png", "Phase5_Dressup_TopUse_%d.png", 8, 3, 180, 770,
     &TopFlag, 9, PraiseGroup::Colour},
    {8, "skirt", "Phase5_Dressup_skirtThmb_%d.png", "Phase5_Dressup_skirtUse_%d.png", 9, 3, 180, 770,
     &SkirtFlag, 10, PraiseGroup::Colour},
    {9, "sandals", "Phase5_Dressup_sandleThmb_%d.png", "Phase5_Dressup_sandleUse_%d.png", 10, 5, 110,
     800, &SandleFlag, 0, PraiseGroup::Footwear},
    {10, "wand", "Phase5_Dressup_WandThmb_%d.png", "Phase5_Dressup_WandUse_%d.png", 10, 3, 190, 790,
     &WandFlag, 0, PraiseGroup::Short},
};

}  // namespace

bool isWardrobeCategory(int code) { return code >= 1 && code <= kWardrobeCategoryCount; }

const WardrobeCategory& wardrobeCategory(int code)
{
    // Builds with NDEBUG drop this check, so callers must keep to the range themselves.
    assert(isWardrobeCategory(code));
    return kCategories[code - 1];
}

std::string formatPicture(const char* pattern, int value)
{
    char name[128];
    // Names longer than 127 characters are cut, still terminated. Dress 10 gives
    // "Phase5_DressUse_10.png".
    std::snprintf(name, sizeof name, pattern, value);
    return name;
}

std::string formatPicture2(const char* pattern, int first, int second)
{
    char name[128];
    // Arguments fill the pattern left to right: lash kind 6, colour 2 gives
    // "dressup_eyeLances_6_2.png".
    std::snprintf(name, sizeof name, pattern, first, second);
    return name;
}
