// The CPU renderer: draws textured quads and filled quads into an `Image`.
//
// The scene graph hands the renderer one quad at a time with a transform from the quad's source
// space to target pixels (x right, y down, pixel centres at +0.5). The same renderer draws the
// frame and render textures, so a saved picture is exactly what the screen would show.
#pragma once

#include "engine/geometry.h"
#include "engine/image.h"

#include <cstdint>
#include <optional>

namespace engine {

// GL blend factors.
enum class BlendFactor : uint32_t {
    Zero = 0,
    One = 1,
    SrcColor = 0x0300,
    OneMinusSrcColor = 0x0301,
    SrcAlpha = 0x0302,
    OneMinusSrcAlpha = 0x0303,
    DstAlpha = 0x0304,
    OneMinusDstAlpha = 0x0305,
    DstColor = 0x0306,
    OneMinusDstColor = 0x0307,
};

// result = src x srcFactor + dst x dstFactor, on premultiplied colour, per channel.
struct BlendFunc {
    BlendFactor src = BlendFactor::One;
    BlendFactor dst = BlendFactor::OneMinusSrcAlpha;
    constexpr bool operator==(const BlendFunc&) const = default;

    static constexpr BlendFunc premultipliedAlpha() { return {}; }
    static constexpr BlendFunc additive() { return {BlendFactor::SrcAlpha, BlendFactor::One}; }
    // Erases: keeps the target where the source is transparent.
    static constexpr BlendFunc erase() { return {BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha}; }
    // A GL enum pair as read from files; unknown values fall back to premultiplied alpha.
    static BlendFunc fromGl(uint32_t src, uint32_t dst);
};

// Which channels of the target a draw may write.
struct ColorMask {
    bool r = true, g = true, b = true, a = true;
    constexpr bool operator==(const ColorMask&) const = default;
};

class Renderer {
public:
    explicit Renderer(Image& target);

    Image& target() { return m_target; }

    // Draws the pixels `source` of `image` (a rectangle in image pixels, from the top left). The
    // transform maps image pixel coordinates (x right, y down) to target pixels. `modulate` is a
    // premultiplied colour the texel is multiplied with (tint and opacity). Bilinear sampling.
    void drawImage(const Image& image, const Rect& source, const AffineTransform& imageToTarget,
                   Color4B modulate, BlendFunc blend);
    // Fills the unit square (0..1, 0..1) mapped by the transform with a premultiplied colour.
    void fillQuad(const AffineTransform& unitToTarget, Color4B color, BlendFunc blend);

    void setColorMask(ColorMask mask) { m_mask = mask; }
    ColorMask colorMask() const { return m_mask; }

    // Restricts later draws to a circle (target pixels); nullopt draws everywhere.
    void setCircleClip(std::optional<std::pair<Vec2, float>> circle) { m_circle = circle; }

private:
    Image& m_target;
    ColorMask m_mask;
    std::optional<std::pair<Vec2, float>> m_circle;
};

}  // namespace engine
