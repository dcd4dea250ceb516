#include "particle_sprites.h"

#include "engine/renderer.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#define MOONPETAL_PARTICLES_SSE2 1
#endif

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

// Exact round(c * m / 255) for c, m in 0..255.
inline uint32_t mulDiv255(uint32_t c, uint32_t m)
{
    uint32_t t = c * m + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t blendPixel(uint32_t s, uint32_t mod, bool additive, uint32_t d)
{
    uint32_t out = 0;
    uint32_t sa = mulDiv255(s >> 24, mod >> 24);
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sc = mulDiv255((s >> shift) & 0xff, (mod >> shift) & 0xff);
        uint32_t dc = (d >> shift) & 0xff;
        uint32_t v = additive ? sc + dc : sc + mulDiv255(dc, 255 - sa);
        out |= std::min<uint32_t>(v, 255) << shift;
    }
    return out;
}

#if MOONPETAL_PARTICLES_SSE2
inline __m128i mulDiv255x8(__m128i x, __m128i m)
{
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, m), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i alphasOf(__m128i pixels16)
{
    __m128i a = _mm_shufflelo_epi16(pixels16, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
}
#endif

// One row of `n` pixels.
void blitRow(const uint32_t* src, uint32_t* dst, int n, uint32_t mod, bool additive)
{
    int i = 0;
#if MOONPETAL_PARTICLES_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i mod16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(mod)), zero);
    const __m128i full = _mm_set1_epi16(255);
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // Clear corners of round pictures are common: they change nothing under either blend.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff) continue;
        __m128i lo = mulDiv255x8(_mm_unpacklo_epi8(s, zero), mod16);
        __m128i hi = mulDiv255x8(_mm_unpackhi_epi8(s, zero), mod16);
        __m128i* out = reinterpret_cast<__m128i*>(dst + i);
        __m128i d = _mm_loadu_si128(out);
        if (additive) {
            d = _mm_adds_epu8(d, _mm_packus_epi16(lo, hi));
        } else {
            __m128i dlo = mulDiv255x8(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, alphasOf(lo)));
            __m128i dhi = mulDiv255x8(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, alphasOf(hi)));
            d = _mm_packus_epi16(_mm_add_epi16(lo, dlo), _mm_add_epi16(hi, dhi));
        }
        _mm_storeu_si128(out, d);
    }
#endif
    for (; i < n; ++i)
        if (src[i] != 0) dst[i] = blendPixel(src[i], mod, additive, dst[i]);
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

ParticleSprites::ParticleSprites(Ptr<Texture> texture) : m_texture(std::move(texture))
{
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

void blitSprite(Image& target, const ParticleSprite& sprite, int left, int top, Color4B modulate,
                bool additive)
{
    const Image& image = sprite.image;
    int x0 = std::max(0, -left), x1 = std::min(image.width(), target.width() - left);
    int y0 = std::max(0, -top), y1 = std::min(image.height(), target.height() - top);
    if (x0 >= x1 || y0 >= y1) return;
    uint32_t mod = uint32_t(modulate.r) | uint32_t(modulate.g) << 8 | uint32_t(modulate.b) << 16 |
                   uint32_t(modulate.a) << 24;
    for (int y = y0; y < y1; ++y)
        blitRow(image.row(y) + x0, target.row(top + y) + left + x0, x1 - x0, mod, additive);
}

}  // namespace engine
