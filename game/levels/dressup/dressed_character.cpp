#include "levels/dressup/dressed_character.h"

#include "app/globals.h"
#include "levels/dressup/wardrobe_catalog.h"

#include "engine/files.h"
#include "engine/log.h"
#include "engine/texture.h"

#include <string>

namespace {

// Where the saved captures of the makeup face (768 x 1024, centred) are laid on this face, and at
// what scale: a point p of a capture lands at kSavedFacePoint + (p - (384, 512)) x scale.
constexpr engine::Vec2 kSavedFacePoint{400, 854};
constexpr float kSavedFaceScale = 0.27f;

// Adds one part to the character layer: its picture at creation, its spot, its scale.
engine::Sprite* addPart(engine::Layer& layer, engine::Ptr<engine::Sprite> sprite, engine::Vec2 at,
                        float scale = 1.0f)
{
    sprite->setPosition(at.x * POSX(), at.y * POSY());
    sprite->setScale(scale * POSS());
    engine::Sprite* raw = sprite;
    layer.addChild(std::move(sprite), 0);
    return raw;
}

engine::Sprite* addPart(engine::Layer& layer, const std::string& picture, engine::Vec2 at, float scale = 1.0f)
{
    return addPart(layer, engine::Sprite::create(picture), at, scale);
}

// A picture the makeup level saved in the writable folder, through the texture cache (which the
// level changes empty, so this reads the latest file). Null when it is not there or unreadable:
// the makeup level may have been left without saving.
engine::Ptr<engine::Texture> savedPicture(const char* name)
{
    engine::FileUtils& files = engine::FileUtils::current();
    const std::string path = files.getWritablePath() + name;
    if (!files.isFileExist(path)) {
        engine::log("dressed character: %s was not saved; left out", name);
        return nullptr;
    }
    return engine::TextureCache::current().addImage(path);
}

// Wardrobe rule: flag 0 hides the part; any other value shows it with that item's picture.
void applyWardrobeFlag(engine::Sprite* part, int code)
{
    const int value = *wardrobeCategory(code).flag;
    if (value == 0) {
        part->setVisible(false);
        return;
    }
    part->setTexture(wornPicture(code, value));
    part->setVisible(true);
}

nlohmann::json describePart(const engine::Sprite* part)
{
    if (!part) return nullptr;
    return {{"picture", part->pictureName()}, {"visible", part->isVisible()}};
}

}  // namespace

engine::Sprite* DressedCharacter::wardrobePart(int category) const
{
    switch (category) {
    case wardrobe::kHair: return hair;
    case wardrobe::kHairBand: return hairBand;
    case wardrobe::kEarRings: return earRings;
    case wardrobe::kNecklace: return necklace;
    case wardrobe::kDress: return dress;
    case wardrobe::kLeggings: return leggings;
    case wardrobe::kTop: return top;
    case wardrobe::kSkirt: return skirt;
    case wardrobe::kSandals: return sandals;
    case wardrobe::kWand: return wand;
    default: return nullptr;
    }
}

engine::Vec2 DressedCharacter::positionInScene(const engine::Node* part) const
{
    return layer->nodeToParentTransform().apply(part->getPosition());
}

nlohmann::json DressedCharacter::describe() const
{
    return {
        {"whites", describePart(whites)},
        {"eyeballs", describePart(eyeballs)},
        {"body", describePart(body)},
        {"blushPicture", describePart(blushPicture)},
        {"eyeShadowPicture", describePart(eyeShadowPicture)},
        {"lips", describePart(lips)},
        {"savedLips", savedLips},
        {"eyeShadowTattoo", describePart(eyeShadowTattoo)},
        {"eyeliner", describePart(eyeliner)},
        {"lashes", describePart(lashes)},
        {"blushTattoo", describePart(blushTattoo)},
        {"brows", describePart(brows)},
        {"leggings", describePart(leggings)},
        {"skirt", describePart(skirt)},
        {"top", describePart(top)},
        {"sandals", describePart(sandals)},
        {"dress", describePart(dress)},
        {"necklace", describePart(necklace)},
        {"hair", describePart(hair)},
        {"hairBand", describePart(hairBand)},
        {"earRings", describePart(earRings)},
        {"wand", describePart(wand)},
    };
}

DressedCharacter buildDressedCharacter(engine::Node& scene, const CharacterPlacement& placement,
                                       const std::function<void()>& betweenFaceAndWardrobe)
{
    DressedCharacter c;

    // The character layer
    engine::Ptr<engine::Layer> layer = engine::Layer::create();
    c.layer = layer;
    scene.addChild(std::move(layer), placement.zOrder);
    c.layer->setScale(placement.scale.x * POSX(), placement.scale.y * POSY());
    c.layer->setPosition(placement.position.x * POSX(), placement.position.y * POSY());
    engine::Layer& L = *c.layer;

    // Eyes
    c.whites = addPart(L, "Phase5_Dressup_characterwhite.png", {397, 861});
    c.eyeballs = addPart(L, "Phase5_Dressup_characterlense.png", {397, 861});
    if (eye_boll_char_make_up > 0)
        c.eyeballs->setTexture(formatPicture("dressmain_char_eye_boll_%d.png", eye_boll_char_make_up));

    // Body
    c.body = addPart(L, "Phase5_Dressup_characterBody.png", {381, 439});

    // Painted blush and eye shadow, as the makeup level saved them. The blush and the lipstick
    // are captures of the same made-up face, so the blush takes the lips' mapping onto this face;
    // that puts the painted cheeks under the eyes.
    if (blashes_draw != 0) {
        if (engine::Ptr<engine::Texture> picture = savedPicture(kSavedBlushPicture))
            c.blushPicture = addPart(L, engine::Sprite::createWithTexture(picture), kSavedFacePoint, kSavedFaceScale);
    }
    if (eye_shadow_draw != 0) {
        if (engine::Ptr<engine::Texture> picture = savedPicture(kSavedEyeShadowPicture))
            c.eyeShadowPicture = addPart(L, engine::Sprite::createWithTexture(picture), {398, 854}, 0.3f);
    }

    // Lips: the painted lipstick, or the default lips when none was painted (or it was not saved)
    if (lip_stick_draw != 0) {
        if (engine::Ptr<engine::Texture> picture = savedPicture(kSavedLipsPicture)) {
            c.lips = addPart(L, engine::Sprite::createWithTexture(picture), kSavedFacePoint, kSavedFaceScale);
            c.savedLips = true;
        }
    }
    if (!c.lips) c.lips = addPart(L, "Phase5_Dressup_characterlip.png", {396, 822});

    // Eye-shadow tattoo
    c.eyeShadowTattoo = addPart(L, "dressup_EyeShadowTatto_1.png", {396, 871});
    c.eyeShadowTattoo->setVisible(false);
    if (eye_tatoo_shadow_char_make_up > 0) {
        c.eyeShadowTattoo->setTexture(formatPicture("dressup_EyeShadowTatto_%d.png", eye_tatoo_shadow_char_make_up));
        c.eyeShadowTattoo->setVisible(true);
    }

    // Eyeliner
    c.eyeliner = addPart(L, "Phase5_Dressup_charactereye-lashes.png", {396, 862});
    if (eye_liner_char_make_up > 0)
        c.eyeliner->setTexture(formatPicture("dressup_eyeLiner_%d.png", eye_liner_char_make_up));

    // False lashes: kind first, colour second. A lash colour chosen while no lashes were put on
    // (kind 0) names no picture, so then the starting lashes stay.
    c.lashes = addPart(L, "dressup_eyeLances_5_1.png", {396, 866});
    const bool lashesPutOn = choise_eye_lesh >= 5 && choise_eye_lesh <= 7;
    if (lashesPutOn)
        c.lashes->setTexture(formatPicture2("dressup_eyeLances_%d_%d.png", choise_eye_lesh, manageEyeLances));

    // Blush tattoo
    c.blushTattoo = addPart(L, "dressupchar_tatoo_blushe_1.png", {395, 830});
    c.blushTattoo->setVisible(false);
    if (manageBlushesTattoo > 0) {
        c.blushTattoo->setTexture(formatPicture("dressupchar_tatoo_blushe_%d.png", manageBlushesTattoo));
        c.blushTattoo->setVisible(true);
    }

    // Eyebrows
    c.brows = addPart(L, "Phase5_Dressup_charactereye-brows.png", {396, 874});
    if (eye_broew_char_make_up > 0)
        c.brows->setTexture(formatPicture("dressup_eyebraw_%d.png", eye_broew_char_make_up));

    if (betweenFaceAndWardrobe) betweenFaceAndWardrobe();

    // Clothes, from the legs up
    c.leggings = addPart(L, wornPicture(wardrobe::kLeggings, 1), {401, 152});
    applyWardrobeFlag(c.leggings, wardrobe::kLeggings);
    c.skirt = addPart(L, wornPicture(wardrobe::kSkirt, 1), placement.skirt);
    applyWardrobeFlag(c.skirt, wardrobe::kSkirt);
    c.top = addPart(L, wornPicture(wardrobe::kTop, 1), {365, 641});
    applyWardrobeFlag(c.top, wardrobe::kTop);
    c.sandals = addPart(L, wornPicture(wardrobe::kSandals, 1), {396, 28});
    applyWardrobeFlag(c.sandals, wardrobe::kSandals);
    c.dress = addPart(L, wornPicture(wardrobe::kDress, 1), {430, 482});
    applyWardrobeFlag(c.dress, wardrobe::kDress);

    // Necklace and hair
    c.necklace = addPart(L, wornPicture(wardrobe::kNecklace, 1), placement.necklace);
    applyWardrobeFlag(c.necklace, wardrobe::kNecklace);
    // The hair is always worn; a value outside the styles falls back to the starting style.
    const int hairStyle = HairFlag >= 1 && HairFlag <= 10 ? HairFlag : 10;
    c.hair = addPart(L, wornPicture(wardrobe::kHair, hairStyle), placement.hair);

    // Hair band, ear rings, wand
    c.hairBand = addPart(L, wornPicture(wardrobe::kHairBand, 1), {394, 918});
    applyWardrobeFlag(c.hairBand, wardrobe::kHairBand);
    c.earRings = addPart(L, wornPicture(wardrobe::kEarRings, 1), {395, 824});
    applyWardrobeFlag(c.earRings, wardrobe::kEarRings);
    c.wand = addPart(L, wornPicture(wardrobe::kWand, 1), {617, 579});
    applyWardrobeFlag(c.wand, wardrobe::kWand);
    return c;
}
