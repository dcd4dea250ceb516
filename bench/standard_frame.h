// The render benchmark's standard frame: an opaque backdrop, 200 turned and scaled translucent
// sprites and 1,500 small ones of one picture, the same draws on every run and every platform, and
// a checksum of the pixels one frame leaves. Shared by the render benchmark (against its peers) and
// the frame timings that run both natively and in a browser.
#pragma once

#include "engine/geometry.h"
#include "engine/image.h"
#include "engine/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace standard_frame {

using namespace engine;

inline constexpr int kWidth = 768, kHeight = 1024;

// ---------------------------------------------------------------------------------------------
// Content: pictures and a draw list, the same for every run

inline uint32_t g_seed = 12345;
inline uint32_t nextRandom()
{
    g_seed = g_seed * 1664525u + 1013904223u;
    return g_seed >> 8;
}
inline float uniform(float lo, float hi) { return lo + (hi - lo) * float(nextRandom() % 65536) / 65535.0f; }

inline void setPremultiplied(Image& image, int x, int y, float r, float g, float b, float a)
{
    uint8_t* p = image.pixel(x, y);
    a = std::clamp(a, 0.0f, 1.0f);
    p[0] = uint8_t(std::lround(std::clamp(r, 0.0f, 1.0f) * a * 255));
    p[1] = uint8_t(std::lround(std::clamp(g, 0.0f, 1.0f) * a * 255));
    p[2] = uint8_t(std::lround(std::clamp(b, 0.0f, 1.0f) * a * 255));
    p[3] = uint8_t(std::lround(a * 255));
}

// An opaque backdrop: a sky gradient, a floor and a few flat shapes, as the placeholder art is.
inline Image makeBackground()
{
    Image image(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            float t = float(y) / kHeight;
            float r = 0.55f + 0.35f * t, g = 0.7f - 0.2f * t, b = 0.95f - 0.3f * t;
            if (y > 760) r = 0.8f, g = 0.6f, b = 0.45f;
            float dx = float(x - 384), dy = float(y - 420);
            if (dx * dx + dy * dy < 180.0f * 180.0f) r = 1.0f, g = 0.85f, b = 0.9f;
            if (x > 60 && x < 200 && y > 500 && y < 760) r = 0.5f, g = 0.3f, b = 0.6f;
            setPremultiplied(image, x, y, r, g, b, 1);
        }
    return image;
}

// A soft disc of colour with a transparent rim.
inline Image makeDisc(int size, float r, float g, float b)
{
    Image image(size, size);
    float c = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
            setPremultiplied(image, x, y, r, g * (1 - 0.4f * d), b, std::clamp((1 - d) * 3, 0.0f, 1.0f));
        }
    return image;
}

struct Draw {
    const Image* image;
    AffineTransform toTarget;  // image pixels to target pixels
    uint8_t opacity;
};

inline AffineTransform placed(float x, float y, float degrees, float scale, int w, int h)
{
    // Cosine and sine in double precision, rounded to float: the C libraries' float functions
    // differ in their last bit from one platform to the next.
    const double r = double(degreesToRadians(degrees));
    const float c = float(std::cos(r)), s = float(std::sin(r));
    return AffineTransform::translation(x, y) * AffineTransform{c * scale, s * scale, -s * scale, c * scale, 0, 0} *
           AffineTransform::translation(-w * 0.5f, -h * 0.5f);
}

struct Content {
    Image background = makeBackground();
    Image large = makeDisc(128, 1.0f, 0.6f, 0.8f);
    Image small = makeDisc(40, 1.0f, 0.95f, 0.4f);
    Image brush = makeDisc(32, 1, 1, 1);
    Image glass;  // a full-screen half-transparent picture
    std::vector<Draw> frame;

    Content()
    {
        glass = Image(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                setPremultiplied(glass, x, y, 0.2f, 0.4f, 0.9f, float((x + y) % 256) / 255.0f);
        g_seed = 12345;
        frame.push_back({&background, AffineTransform::identity(), 255});
        // Each random number drawn in a statement of its own: the order in which a call's arguments
        // are evaluated differs between compilers, and so would the frame. (Scale, turn, y, x is
        // the order the list has always been drawn in.)
        auto place = [](float minScale, float maxScale, int size) {
            const float scale = uniform(minScale, maxScale);
            const float degrees = uniform(0, 360);
            const float y = uniform(0, kHeight);
            const float x = uniform(0, kWidth);
            return placed(x, y, degrees, scale, size, size);
        };
        for (int i = 0; i < 200; ++i) {
            const AffineTransform toTarget = place(0.5f, 1.5f, 128);
            frame.push_back({&large, toTarget, uint8_t(uniform(128, 255))});
        }
        for (int i = 0; i < 1500; ++i) frame.push_back({&small, place(0.8f, 1.2f, 40), 255});
    }
};

inline const Content& content()
{
    static Content c;
    return c;
}

// A checksum of the target after one frame's draws from a cleared target (FNV-1a over the bytes),
// reported beside the figures so that a change to the renderer that moves any pixel shows.
inline double frameChecksum(size_t begin, size_t end)
{
    const Content& c = content();
    Image target(kWidth, kHeight);
    Renderer renderer(target);
    for (size_t i = begin; i < end; ++i) {
        const Draw& d = c.frame[i];
        renderer.drawImage(*d.image, Rect(0, 0, float(d.image->width()), float(d.image->height())), d.toTarget,
                           {d.opacity, d.opacity, d.opacity, d.opacity}, BlendFunc::premultipliedAlpha());
    }
    uint32_t h = 2166136261u;
    const uint8_t* p = target.data();
    for (size_t i = 0; i < size_t(kWidth) * kHeight * 4; ++i) h = (h ^ p[i]) * 16777619u;
    // Kept below 2^24 so that the counter's double shows it exactly.
    return double(h & 0xffffffu);
}

}  // namespace standard_frame
