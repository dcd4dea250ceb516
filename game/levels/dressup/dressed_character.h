// The dressed princess of the dress-up and photo levels, rebuilt from the makeover globals.
//
// She is never stored as a picture of her own: each scene that shows her calls
// `buildDressedCharacter` in its `init`, which makes a plain character layer, adds it to the
// scene's layer and stacks the face and wardrobe parts on it in a fixed order (a later part is
// drawn over an earlier one). The makeup level's choices of eyes, liner, brows, tattoos and lashes
// pick the face pictures; its painted blush, eye shadow and lipstick come from the pictures it
// saved in the writable folder; the wardrobe flags pick and show the clothes and jewellery. The
// build only reads the globals.
//
// The two scenes differ only in the placement (`kDressUpPlacement`, `kPhotoPlacement`). The
// dress-up scene passes a callback that runs between the face and the clothes, where it makes its
// flying copies. The returned `DressedCharacter` holds plain pointers to the layer and to every
// part: they are owned by the scene's tree and live as long as the scene.
#pragma once

#include "engine/geometry.h"
#include "engine/layer.h"
#include "engine/sprite.h"

#include <functional>
#include <nlohmann/json.hpp>

// Where a scene puts the character, and the three parts whose spot differs between the scenes.
struct CharacterPlacement {
    int zOrder;
    engine::Vec2 scale;      // x, y
    engine::Vec2 position;   // the character layer's bottom-left corner
    engine::Vec2 skirt;
    engine::Vec2 necklace;
    engine::Vec2 hair;
};

inline constexpr CharacterPlacement kDressUpPlacement{4, {1.1f, 1.0f}, {1, 26}, {372, 368}, {392, 767}, {395, 838}};
inline constexpr CharacterPlacement kPhotoPlacement{2, {0.8f, 0.8f}, {136, 1}, {379, 368}, {393, 765}, {394, 838}};

// The saved makeup pictures, in the writable folder.
inline constexpr const char* kSavedBlushPicture = "imageMackUpblush.png";
inline constexpr const char* kSavedEyeShadowPicture = "imageMackUpeyeshadow.png";
inline constexpr const char* kSavedLipsPicture = "imageMackUpLipsticaaa.png";

struct DressedCharacter {
    engine::Layer* layer = nullptr;

    // Face, in drawing order. The saved blush and eye shadow are null when not painted (or when
    // their picture could not be read).
    engine::Sprite* whites = nullptr;
    engine::Sprite* eyeballs = nullptr;
    engine::Sprite* body = nullptr;
    engine::Sprite* blushPicture = nullptr;
    engine::Sprite* eyeShadowPicture = nullptr;
    engine::Sprite* lips = nullptr;
    engine::Sprite* eyeShadowTattoo = nullptr;
    engine::Sprite* eyeliner = nullptr;
    engine::Sprite* lashes = nullptr;
    engine::Sprite* blushTattoo = nullptr;
    engine::Sprite* brows = nullptr;

    // Wardrobe, in drawing order.
    engine::Sprite* leggings = nullptr;
    engine::Sprite* skirt = nullptr;
    engine::Sprite* top = nullptr;
    engine::Sprite* sandals = nullptr;
    engine::Sprite* dress = nullptr;
    engine::Sprite* necklace = nullptr;
    engine::Sprite* hair = nullptr;
    engine::Sprite* hairBand = nullptr;
    engine::Sprite* earRings = nullptr;
    engine::Sprite* wand = nullptr;

    // True when the lips are the saved lipstick picture rather than the default lips.
    bool savedLips = false;

    // The part a wardrobe category (code 1 to 10) dresses.
    engine::Sprite* wardrobePart(int category) const;
    // A part's position in the coordinates of the layer the character stands on.
    engine::Vec2 positionInScene(const engine::Node* part) const;
    // Every part by role: picture, visible (for the screens' dumps).
    nlohmann::json describe() const;
};

// Builds the character on `scene` (the screen's layer) at `placement`. `betweenFaceAndWardrobe`,
// if given, runs once the face is complete and before the first piece of clothing is added.
DressedCharacter buildDressedCharacter(engine::Node& scene, const CharacterPlacement& placement,
                                       const std::function<void()>& betweenFaceAndWardrobe = {});
