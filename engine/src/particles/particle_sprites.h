// Particle pictures drawn ahead at the pixel sizes and turns particles are shown at.
//
// A busy burst draws thousands of small copies of one picture each frame. Resampling each copy
// with bilinear filtering costs about twenty cycles a pixel; most copies differ only in colour and
// position, so `ParticleSprites` keeps each (width, height, turn) of a picture drawn once, and
// `Renderer::blitImage` copies it with the particle's colour and blend at a few cycles a pixel. Sizes are
// whole target pixels and turns come in 5 degree steps; positions are rounded to whole pixels.
// Neither is visible on particles that move and fade.
//
// Sprite sets are shared by every system drawing the same texture and live as long as one of
// them does. A set at its byte budget drops the sprites that went unused since it last looked, and
// while every sprite is in use it makes no new ones (those particles are resampled as they are
// drawn). Internal to the particles module.
#pragma once

#include "engine/geometry.h"
#include "engine/image.h"
#include "engine/ref.h"
#include "engine/texture.h"

#include <cstdint>
#include <unordered_map>

namespace engine {

struct ParticleSprite {
    Image image;
    int halfWidth = 0, halfHeight = 0;   // the particle's centre in the image, in pixels
};

class ParticleSprites : public Ref {
public:
    // The set for `texture`, shared with every other holder of the same texture.
    static Ptr<ParticleSprites> forTexture(const Ptr<Texture>& texture);

    // The texture drawn with the linear map diag(width, height) x turn x diag(1 / w, -1 / h): a
    // width x height pixel picture (negative: mirrored) turned clockwise by `turnStep` steps of
    // kTurnDegrees. nullptr when the picture would be larger than kMaxSide.
    const ParticleSprite* sprite(int width, int height, int turnStep);

    size_t byteSize() const { return m_bytes; }

    static constexpr int kTurnSteps = 72;
    static constexpr float kTurnDegrees = 360.0f / kTurnSteps;
    static constexpr int kMaxSide = 256;
    static constexpr size_t kMaxBytes = size_t(8) << 20;

    // The picture looks the same at every turn (a round dot): one sprite serves every rotation.
    bool isRound() const { return m_round; }

protected:
    ~ParticleSprites() override;

private:
    explicit ParticleSprites(Ptr<Texture> texture);
    // Frees the sprites not asked for since the last sweep; false when every sprite is in use.
    bool sweep();
    // Looks at the texture's pixels anew (whether it is round), dropping the sprites drawn from
    // what it held before (the texture moved to another picture set).
    void examine();

    struct Entry {
        ParticleSprite sprite;
        bool used = true;
    };
    Ptr<Texture> m_texture;
    std::unordered_map<uint64_t, Entry> m_sprites;
    size_t m_bytes = 0;
    uint32_t m_refusals = 0;   // sprites not made since the budget was last found full
    bool m_round = false;
    uint32_t m_textureVersion = 0;   // the texture's version the sprites were drawn from
};

}  // namespace engine
