// Places, names and small helpers shared by the photo level's three source files.
//
// Every point is in design units of the level's own layer (before its tall-screen squash);
// `I5_Height` offsets are written out with the fixed tall-screen unit (44).
#pragma once

#include "app/globals.h"
#include "engine/audio.h"
#include "engine/node.h"
#include "engine/sprite.h"

#include <cstdio>
#include <string>

namespace photo {

constexpr const char* kClick = "Other button.mp3";
constexpr const char* kTap = "tap button.mp3";
constexpr const char* kCloseButton = "Setting_close.png";
constexpr const char* kBackdrop = "view_6_back.png";
constexpr float kBackdropScale = 5;

// The four buttons on the right edge.
constexpr engine::Vec2 kBackgroundButtonPoint{707.48f, 430};
constexpr engine::Vec2 kCompanionButtonPoint{707.48f, 315.35f};
constexpr engine::Vec2 kEffectsButtonPoint{708.46f, 190.67f};
constexpr engine::Vec2 kCameraButtonPoint{709.43f, 78.9f};

// Effects panel layer: out of sight to the right while closed.
constexpr engine::Vec2 kEffectsPanelClosed{1000, 30};
constexpr engine::Vec2 kEffectsPanelOpen{0, 30};

// Bursts.
constexpr engine::Vec2 kCentreBurst{384, 512};
constexpr engine::Vec2 kCompanionBurst{192.35f, 315.33f};

inline engine::Vec2 design(engine::Vec2 p)
{
    return {p.x * POSX(), p.y * POSY()};
}

// A file name from a pattern with one %d ("view_6_%d.png", 2 gives "view_6_2.png").
inline std::string numbered(const char* pattern, int n)
{
    char name[128];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

inline engine::AudioEngine& audio()
{
    return engine::AudioEngine::current();
}

// A sprite of `picture` at `at` (design units, design scale), added to `parent` at `z`.
inline engine::Sprite* addSprite(engine::Node& parent, const std::string& picture, engine::Vec2 at,
                                 int z = 0)
{
    engine::Ptr<engine::Sprite> sprite = engine::Sprite::create(picture);
    sprite->setPosition(design(at));
    sprite->setScale(POSS());
    engine::Sprite* raw = sprite;
    parent.addChild(std::move(sprite), z);
    return raw;
}

// Whether a node and every ancestor up to the scene has a scale that can be inverted; a world
// point cannot be brought into the space of a node shrunk to nothing.
inline bool hasArea(const engine::Node* node)
{
    for (; node; node = node->getParent())
        if (node->getScaleX() == 0 || node->getScaleY() == 0)
            return false;
    return true;
}

// A tap on `node` at the world point `world`: its box, in its parent's space, holds the point. A
// node at scale 0 (or inside a popup at scale 0) takes nothing.
inline bool hits(const engine::Node* node, engine::Vec2 world)
{
    if (!node || !hasArea(node))
        return false;
    const engine::Node* parent = node->getParent();
    const engine::Vec2 point = parent ? parent->convertToNodeSpace(world) : world;
    const engine::Rect box = node->boundingBox();
    return box.size.width > 0 && box.size.height > 0 && box.containsPoint(point);
}

} // namespace photo
