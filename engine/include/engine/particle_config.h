// Particle emitter recipes: what a particle property-list file says, as plain values.
//
// `parseEmitterConfig` reads the flat dictionary that particle editors write (XML or binary
// property list) into an `EmitterConfig`; `ParticleSystem` (particles.h) runs one. Numbers may be
// written as real, integer, boolean or numeric string. A file that cannot be used at all (not a
// property list, truncated, nested too deep, no dictionary at its root, no particles) gives nullopt
// and one log line; a single key of the wrong type, or a string holding a NUL byte, is logged and
// takes its default. A value with a variance
// means value + variance x uniform(-1, 1), drawn per particle from the seeded random source.
#pragma once

#include "engine/geometry.h"
#include "engine/renderer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class EmitterMode : uint8_t {
    Gravity = 0,   // particles fly from the emitter with speed, gravity and accelerations
    Radius = 1,    // particles orbit the emitter while their radius goes from max to min
};

// Where the particles of a moving emitter live.
enum class PositionType : uint8_t {
    Free = 0,       // in the world: particles already emitted stay where they are
    Relative = 1,   // in the emitter's parent: they follow the parent, not the emitter
    Grouped = 2,    // in the emitter: they move with it
};

// A value and its variance.
struct Varied {
    float value = 0;
    float variance = 0;
};

struct EmitterConfig {
    EmitterMode mode = EmitterMode::Gravity;
    // Pool size: at most this many particles live at once.
    uint32_t totalParticles = 0;
    // Seconds of emission; kDurationInfinity emits forever.
    float duration = -1;
    Varied life;               // seconds
    float emissionRate = 0;    // particles per second
    Varied angle;              // degrees, 0 = +x, counter-clockwise
    Varied startSize;          // units
    Varied endSize{-1, 0};     // kStartSizeEqualToEndSize keeps the start size
    Varied startSpin;          // degrees, clockwise like node rotation
    Varied endSpin;
    Color4F startColor, endColor;                      // 0..1, straight alpha
    Color4F startColorVariance{0, 0, 0, 0}, endColorVariance{0, 0, 0, 0};
    Vec2 sourcePosition;       // editor position, kept for reference; the node's position counts
    Vec2 positionVariance;     // half sizes of the spawn box

    // Gravity mode.
    Vec2 gravity;
    Varied speed;
    Varied radialAccel;
    Varied tangentialAccel;

    // Radius mode.
    Varied startRadius;        // the file's maxRadius
    Varied endRadius;          // the file's minRadius
    Varied rotatePerSecond;    // degrees per second, counter-clockwise

    // As the file writes it (GL factors on straight-alpha colour); see ParticleSystem::draw.
    BlendFunc blend{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha};
    PositionType positionType = PositionType::Free;

    // The picture: a file next to the property list (or on the search path), else the embedded one.
    std::string textureFileName;
    // Decoded image file bytes of `textureImageData` (gunzipped when it was gzip), or empty.
    std::vector<uint8_t> textureImageData;
    // The file names or embeds a picture, usable or not. A system whose picture cannot be had
    // draws nothing; one whose recipe has no picture at all draws soft dots.
    bool namesPicture = false;

    static constexpr float kDurationInfinity = -1;
    static constexpr float kStartSizeEqualToEndSize = -1;
    // Larger pools are cut to this size: a corrupt count must not allocate gigabytes.
    static constexpr uint32_t kMaxTotalParticles = 10000;
};

// Parses property-list bytes. `sourceName` names the file in log lines.
std::optional<EmitterConfig> parseEmitterConfig(std::span<const uint8_t> bytes,
                                                const std::string& sourceName);

// Decodes standard base64, skipping white space; nullopt on a character outside the alphabet.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text);
// Inflates gzip or zlib data, at most `limit` bytes of output; nullopt when corrupt or too large.
std::optional<std::vector<uint8_t>> inflateBytes(std::span<const uint8_t> bytes,
                                                 size_t limit = size_t(16) << 20);

}  // namespace engine
