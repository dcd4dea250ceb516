#include "particle_sprites.h"

#include "engine/renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The live sets by texture. A set holds its texture, so an address here always names the texture
// it was made for; the set leaves the table when its last system lets go of it.
std::unordered_map<const Texture*, ParticleSprites*>& liveSets()
{
    static std::unordered_map<const Texture*, ParticleSprites*> sets;
    return sets;
}

uint64_t keyOf(int width, int height, int turnStep)
{
    return uint64_t(uint32_t(width + 1024)) << 32 | uint64_t(uint32_t(height + 1024)) << 8 |
           uint64_t(uint32_t(turnStep));
}

}  // namespace

Ptr<ParticleSprites> ParticleSprites::forTexture(const Ptr<Texture>& texture)
{
    if (!texture || texture->image().empty()) return nullptr;
    auto& sets = liveSets();
    auto found = sets.find(texture.get());
    if (found != sets.end()) return Ptr<ParticleSprites>(found->second);
    Ptr<ParticleSprites> set(new ParticleSprites(texture));
    sets[texture.get()] = set.get();
    return set;
}

ParticleSprites::~ParticleSprites()
{
    auto& sets = liveSets();
    auto found = sets.find(m_texture.get());
    if (found != sets.end() && found->second == this) sets.erase(found);
}

ParticleSprites::ParticleSprites(Ptr<Texture> texture) : m_texture(std::move(texture)) { examine(); }

void ParticleSprites::examine()
{
    m_textureVersion = m_texture->version();
    m_sprites.clear();
    m_bytes = 0;
    m_refusals = 0;
    m_round = false;
    // Round when the picture turned by an odd angle matches the picture itself: compared over the
    // inscribed disc (corners leave the square when turned), allowing for resampling blur.
    const Image& picture = m_texture->image();
    const int w = picture.width(), h = picture.height();
    if (w != h || w < 2) return;
    Image turned(w, h);
    Renderer renderer(turned);
    float r = degreesToRadians(37.0f), cs = std::cos(r), sn = std::sin(r);
    float c = float(w) * 0.5f;
    AffineTransform turn{cs, -sn, sn, cs, c - cs * c - sn * c, c + sn * c - cs * c};
    renderer.drawImage(picture, Rect(0, 0, float(w), float(h)), turn, Color4B{}, BlendFunc{BlendFactor::One, BlendFactor::Zero});
    uint64_t difference = 0, samples = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
            if (dx * dx + dy * dy > (c - 1.5f) * (c - 1.5f)) continue;
            const uint8_t* p = picture.pixel(x, y);
            const uint8_t* q = turned.pixel(x, y);
            for (int k = 0; k < 4; ++k) difference += uint64_t(std::abs(int(p[k]) - int(q[k])));
            ++samples;
        }
    bool edgeClear = true;   // whatever lies outside the disc must be clear for turns to hide
    for (int y = 0; y < h && edgeClear; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
            if (dx * dx + dy * dy > c * c && picture.pixel(x, y)[3] > 8) {
                edgeClear = false;
                break;
            }
        }
    m_round = edgeClear && samples > 0 && difference <= samples * 4 * 3;   // 3 levels a channel
}

bool ParticleSprites::sweep()
{
    size_t before = m_sprites.size();
    for (auto it = m_sprites.begin(); it != m_sprites.end();) {
        if (!it->second.used) {
            m_bytes -= it->second.sprite.image.byteSize() + sizeof(Entry) + 32;
            it = m_sprites.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
    return m_sprites.size() < before;
}

const ParticleSprite* ParticleSprites::sprite(int width, int height, int turnStep)
{
    if (m_texture->version() != m_textureVersion) [[unlikely]]
        examine();
    if (m_round) turnStep = 0;
    uint64_t key = keyOf(width, height, turnStep);
    auto found = m_sprites.find(key);
    if (found != m_sprites.end()) {
        found->second.used = true;
        return found->second.sprite.image.empty() ? nullptr : &found->second.sprite;
    }

    const Image& picture = m_texture->image();
    const float w = float(picture.width()), h = float(picture.height());
    float r = degreesToRadians(float(turnStep) * kTurnDegrees);
    float cs = std::cos(r), sn = std::sin(r);
    // diag(width, height) x [cs sn; -sn cs] x diag(1 / w, -1 / h), the particle's own map.
    AffineTransform linear{float(width) * cs / w, -float(height) * sn / w, -float(width) * sn / h,
                           -float(height) * cs / h, 0, 0};
    float extentX = (std::fabs(linear.a) * w + std::fabs(linear.c) * h) * 0.5f;
    float extentY = (std::fabs(linear.b) * w + std::fabs(linear.d) * h) * 0.5f;
    if (extentX * 2 > kMaxSide || extentY * 2 > kMaxSide) return nullptr;

    int halfWidth = int(std::ceil(extentX)) + 1, halfHeight = int(std::ceil(extentY)) + 1;
    size_t bytes = size_t(halfWidth) * size_t(halfHeight) * 16 + sizeof(Entry) + 32;
    if (m_bytes + bytes > kMaxBytes) {
        // A sweep walks every sprite; while all are in use, look again only now and then.
        if (m_refusals++ % 256 != 0 || !sweep()) return nullptr;
        m_refusals = 0;
        if (m_bytes + bytes > kMaxBytes) return nullptr;
    }

    Entry& entry = m_sprites[key];
    ParticleSprite& sprite = entry.sprite;
    sprite.halfWidth = halfWidth;
    sprite.halfHeight = halfHeight;
    sprite.image = Image(halfWidth * 2, halfHeight * 2);
    Renderer renderer(sprite.image);
    AffineTransform place = AffineTransform::translation(float(halfWidth), float(halfHeight)) * linear *
                            AffineTransform::translation(-w * 0.5f, -h * 0.5f);
    renderer.drawImage(picture, Rect(0, 0, w, h), place, Color4B{}, BlendFunc::premultipliedAlpha());
    m_bytes += sprite.image.byteSize() + sizeof(Entry) + 32;
    return &sprite;
}

}  // namespace engine
