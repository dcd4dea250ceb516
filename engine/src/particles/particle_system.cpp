#include "engine/particles.h"

#include "engine/files.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/trace.h"
#include "particle_sprites.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace engine {

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Rounds half away from zero without a library call (this runs for every particle every frame).
// A value beyond the int range (a huge particle of a wild recipe) saturates and NaN gives 0: the
// conversion itself would be undefined.
int roundToInt(float v)
{
    constexpr float kLimit = 2.0e9f;
    if (!(v > -kLimit && v < kLimit)) return v > 0 ? int(kLimit) : v < 0 ? -int(kLimit) : 0;
    return int(v + (v >= 0 ? 0.5f : -0.5f));
}

float vary(const Varied& v) { return v.value + v.variance * randomMinus1To1(); }

Color4F varyColor(const Color4F& c, const Color4F& var)
{
    return {clamp01(c.r + var.r * randomMinus1To1()), clamp01(c.g + var.g * randomMinus1To1()),
            clamp01(c.b + var.b * randomMinus1To1()), clamp01(c.a + var.a * randomMinus1To1())};
}

// Reports a particle file that cannot be loaded once per name, like missing pictures. A file that
// was found but is malformed has been logged by the parser already.
void reportMissing(const std::string& name, bool found)
{
    if (traceMissing(name) && !found) log("particle file \"%s\" not found", name.c_str());
}

// The picture drawn when a recipe names none that can be read: a soft white dot.
Ptr<Texture> softDot()
{
    constexpr int kSize = 32;
    Image image(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
            float t = clamp01(1 - std::sqrt(dx * dx + dy * dy));
            uint8_t a = uint8_t(std::lround(t * t * 255));
            uint8_t* p = image.pixel(x, y);
            p[0] = p[1] = p[2] = p[3] = a;
        }
    return Texture::create(std::move(image));
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseName(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The recipe's picture: a file beside the property list or on the search path (editors sometimes
// store the artist's absolute path, so the bare file name is tried too), else the embedded one.
Ptr<Texture> loadTexture(const EmitterConfig& config, const std::string& plistPath)
{
    FileUtils& files = FileUtils::current();
    TextureCache& cache = TextureCache::current();
    const std::string& name = config.textureFileName;
    if (!name.empty()) {
        std::string folder = folderOf(plistPath);
        for (const std::string& candidate : {name, baseName(name)}) {
            if (candidate.empty()) continue;
            std::string beside = candidate.front() == '/' ? candidate : folder + candidate;
            if (files.isFileExist(beside)) {
                if (Ptr<Texture> texture = cache.addImage(beside)) return texture;
            } else if (!files.fullPathForFilename(candidate).empty()) {
                if (Ptr<Texture> texture = cache.addImage(candidate)) return texture;
            }
        }
    }
    if (!config.textureImageData.empty()) {
        if (auto image = Image::loadPngFromMemory(config.textureImageData))
            return cache.addImage(std::move(*image), plistPath + "#" + name);
        log("particle file \"%s\": the embedded picture is not a readable PNG", plistPath.c_str());
    } else if (!name.empty()) {
        // Neither a file nor embedded data: let the cache log and report the missing picture.
        if (Ptr<Texture> texture = cache.addImage(name)) return texture;
    }
    return nullptr;
}

// The renderer blends premultiplied colour. Recipes are written for straight-alpha pictures, where
// a source factor of source alpha turns colour into premultiplied colour; ours already is, so that
// factor becomes one. Every other factor means the same in both worlds.
BlendFunc premultipliedEquivalent(BlendFunc blend)
{
    if (blend.src == BlendFactor::SrcAlpha) blend.src = BlendFactor::One;
    return blend;
}

}  // namespace

Ptr<ParticleSystem> ParticleSystem::create(const std::string& plistFile)
{
    Ptr<ParticleSystem> system(new ParticleSystem());
    std::string path = FileUtils::current().fullPathForFilename(plistFile);
    std::optional<EmitterConfig> config;
    if (!path.empty())
        if (auto bytes = FileUtils::current().readFile(path)) config = parseEmitterConfig(*bytes, plistFile);
    if (!config) {
        reportMissing(plistFile, !path.empty());
        // An empty system: a node that never emits, so callers need no special case.
        system->setUp(EmitterConfig{}, nullptr, plistFile);
        system->m_active = false;
        return system;
    }
    Ptr<Texture> texture = loadTexture(*config, path);
    // A recipe that names no picture gets the soft dot; one whose picture is missing or unreadable
    // draws nothing, like a sprite without its picture (loadTexture has logged the miss).
    if (!texture && !config->namesPicture) texture = softDot();
    config->textureImageData.clear();   // decoded into the texture; no need to keep the bytes
    system->setUp(std::move(*config), std::move(texture), plistFile);
    return system;
}

Ptr<ParticleSystem> ParticleSystem::createWithConfig(const EmitterConfig& config, Ptr<Texture> texture)
{
    Ptr<ParticleSystem> system(new ParticleSystem());
    system->setUp(config, texture ? std::move(texture) : softDot(), {});
    return system;
}

void ParticleSystem::setUp(EmitterConfig config, Ptr<Texture> texture, std::string fileName)
{
    m_config = std::move(config);
    m_config.totalParticles = std::min(m_config.totalParticles, EmitterConfig::kMaxTotalParticles);
    m_texture = std::move(texture);
    m_fileName = std::move(fileName);
    m_particles.reserve(std::min<uint32_t>(m_config.totalParticles, 1024));
    m_anchor = {0.5f, 0.5f};
}

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::setTexture(Ptr<Texture> texture)
{
    m_texture = std::move(texture);
    m_sprites = nullptr;
}

void ParticleSystem::resetSystem()
{
    m_active = m_config.totalParticles > 0;
    m_elapsed = 0;
    m_emitCounter = 0;
    m_particles.clear();
}

void ParticleSystem::stopSystem()
{
    m_active = false;
    m_elapsed = m_config.duration;
    m_emitCounter = 0;
}

void ParticleSystem::setTotalParticles(uint32_t count)
{
    m_config.totalParticles = std::min(count, EmitterConfig::kMaxTotalParticles);
    if (m_particles.size() > m_config.totalParticles) m_particles.resize(m_config.totalParticles);
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    // Scheduled on entering rather than at creation, so a system removed with cleanup and added
    // again keeps moving.
    scheduleUpdate();
}

Vec2 ParticleSystem::currentOrigin() const
{
    switch (m_config.positionType) {
    case PositionType::Free: return nodeToWorldTransform().apply({0, 0});
    case PositionType::Relative: return nodeToParentTransform().apply({0, 0});
    case PositionType::Grouped: break;
    }
    return {0, 0};
}

AffineTransform ParticleSystem::originToNode() const
{
    switch (m_config.positionType) {
    case PositionType::Free: return worldToNodeTransform();
    case PositionType::Relative: return nodeToParentTransform().inverse();
    case PositionType::Grouped: break;
    }
    return AffineTransform::identity();
}

void ParticleSystem::emitParticle()
{
    const EmitterConfig& c = m_config;
    Particle p;
    p.timeToLive = std::max(0.0f, vary(c.life));
    float inverseLife = p.timeToLive > 0 ? 1.0f / p.timeToLive : 0.0f;

    p.pos = {c.positionVariance.x * randomMinus1To1(), c.positionVariance.y * randomMinus1To1()};
    p.spawnOffset = p.pos;
    p.origin = m_spawnOrigin;

    p.color = varyColor(c.startColor, c.startColorVariance);
    Color4F end = varyColor(c.endColor, c.endColorVariance);
    p.deltaColor = {(end.r - p.color.r) * inverseLife, (end.g - p.color.g) * inverseLife,
                    (end.b - p.color.b) * inverseLife, (end.a - p.color.a) * inverseLife};

    p.size = std::max(0.0f, vary(c.startSize));
    if (c.endSize.value != EmitterConfig::kStartSizeEqualToEndSize)
        p.deltaSize = (std::max(0.0f, vary(c.endSize)) - p.size) * inverseLife;

    p.rotation = vary(c.startSpin);
    p.deltaRotation = (vary(c.endSpin) - p.rotation) * inverseLife;

    float angle = degreesToRadians(vary(c.angle));
    if (c.mode == EmitterMode::Gravity) {
        float speed = vary(c.speed);
        p.dir = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.radialAccel = vary(c.radialAccel);
        p.tangentialAccel = vary(c.tangentialAccel);
    } else {
        float startRadius = vary(c.startRadius);
        p.dir = {angle, startRadius};
        p.deltaRadius = (vary(c.endRadius) - startRadius) * inverseLife;
        p.degreesPerSecond = degreesToRadians(vary(c.rotatePerSecond));
        p.pos = p.spawnOffset + Vec2{std::cos(angle), std::sin(angle)} * startRadius;
    }
    m_particles.push_back(p);
}

void ParticleSystem::update(float dt)
{
    if (dt < 0) dt = 0;
    const EmitterConfig& c = m_config;
    if (m_active) {
        if (c.emissionRate > 0 && m_particles.size() < c.totalParticles) {
            float interval = 1.0f / c.emissionRate;
            m_emitCounter += dt;
            m_spawnOrigin = currentOrigin();
            while (m_particles.size() < c.totalParticles && m_emitCounter > interval) {
                emitParticle();
                m_emitCounter -= interval;
            }
            // A full pool stores no emission debt: a burst after a long hitch stays one burst.
            if (m_particles.size() >= c.totalParticles) m_emitCounter = std::min(m_emitCounter, interval);
        }
        m_elapsed += dt;
        if (c.duration >= 0 && m_elapsed > c.duration) stopSystem();
    }

    const bool gravityMode = c.mode == EmitterMode::Gravity;
    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        if (gravityMode) {
            Vec2 radial = p.pos.normalized();
            Vec2 tangential{-radial.y, radial.x};
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + c.gravity;
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.dir.x += p.degreesPerSecond * dt;
            p.dir.y += p.deltaRadius * dt;
            p.pos = p.spawnOffset + Vec2{std::cos(p.dir.x), std::sin(p.dir.x)} * p.dir.y;
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    if (m_autoRemove && isFinished() && getParent()) {
        // Keeps this object alive until the call returns, whoever held the last reference.
        Ptr<ParticleSystem> self(this);
        removeFromParentAndCleanup(true);
    }
}

std::vector<Vec2> ParticleSystem::particlePositions() const
{
    AffineTransform toNode = originToNode();
    std::vector<Vec2> positions;
    positions.reserve(m_particles.size());
    for (const Particle& p : m_particles) positions.push_back(toNode.apply(p.origin) + p.pos);
    return positions;
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& nodeToTarget)
{
    if (m_particles.empty() || !m_texture || m_texture->image().empty()) return;
    const Image& image = m_texture->image();
    const float w = float(image.width()), h = float(image.height());
    const Rect source{0, 0, w, h};
    const AffineTransform toNode = originToNode();
    const BlendFunc blend = premultipliedEquivalent(m_config.blend);
    const float opacity = m_opacity / 255.0f;
    const float tintR = m_color.r / 255.0f, tintG = m_color.g / 255.0f, tintB = m_color.b / 255.0f;
    // A clear particle changes nothing under the usual factors; skip its pixels.
    const bool keepsTarget = blend.dst == BlendFactor::One || blend.dst == BlendFactor::OneMinusSrcAlpha;

    // Drawn-ahead sprites serve the common case: adding or laying over, no turn or shear between
    // the node and the target, and no mask or clip on the renderer.
    const bool additive = blend == BlendFunc{BlendFactor::One, BlendFactor::One};
    const float straightness = 1e-4f * (std::fabs(nodeToTarget.a) + std::fabs(nodeToTarget.d));
    const bool useSprites = (additive || blend == BlendFunc::premultipliedAlpha()) &&
                            std::fabs(nodeToTarget.b) <= straightness &&
                            std::fabs(nodeToTarget.c) <= straightness &&
                            renderer.colorMask() == ColorMask::all() && !renderer.circleClip();
    if (useSprites && !m_sprites) m_sprites = ParticleSprites::forTexture(m_texture);

    for (const Particle& p : m_particles) {
        float alpha = clamp01(p.color.a) * opacity;
        if (p.size <= 0) continue;
        Color4B modulate{uint8_t(roundToInt(clamp01(p.color.r) * tintR * alpha * 255)),
                         uint8_t(roundToInt(clamp01(p.color.g) * tintG * alpha * 255)),
                         uint8_t(roundToInt(clamp01(p.color.b) * tintB * alpha * 255)),
                         uint8_t(roundToInt(alpha * 255))};
        if (keepsTarget && modulate == Color4B{0, 0, 0, 0}) continue;

        Vec2 centre = toNode.apply(p.origin) + p.pos;
        if (useSprites && m_sprites && std::isfinite(p.rotation)) {
            Vec2 at = nodeToTarget.apply(centre);
            int width = roundToInt(nodeToTarget.a * p.size), height = roundToInt(nodeToTarget.d * p.size);
            if (width == 0 || height == 0) continue;   // under half a pixel: nothing to see
            int turn = roundToInt(std::fmod(p.rotation, 360.0f) / ParticleSprites::kTurnDegrees);
            turn = (turn % ParticleSprites::kTurnSteps + ParticleSprites::kTurnSteps) % ParticleSprites::kTurnSteps;
            if (std::fabs(at.x) < 1e6f && std::fabs(at.y) < 1e6f)
                if (const ParticleSprite* sprite = m_sprites->sprite(width, height, turn)) {
                    renderer.blitImage(sprite->image, roundToInt(at.x) - sprite->halfWidth,
                                       roundToInt(at.y) - sprite->halfHeight, modulate, additive);
                    continue;
                }
        }

        float half = p.size * 0.5f;
        float sx = p.size / w, sy = p.size / h;
        float cs = 1, sn = 0;
        if (p.rotation != 0) {
            float r = degreesToRadians(p.rotation);
            cs = std::cos(r);
            sn = std::sin(r);
        }
        // Picture pixels (x right, y down) to node space: a size x size square centred on the
        // particle, turned clockwise by its rotation.
        AffineTransform quad{sx * cs, -sx * sn, -sy * sn, -sy * cs,
                             centre.x + half * (sn - cs), centre.y + half * (sn + cs)};
        renderer.drawImage(image, source, nodeToTarget * quad, modulate, blend);
    }
}

}  // namespace engine
