// Pixel tests of the CPU renderer: blend factors, the colour-write mask, sampling, coverage and
// clipping, against values worked out by hand.
#include "engine/image.h"
#include "engine/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace engine;

namespace {

using F = BlendFactor;

Color4B at(const Image& image, int x, int y)
{
    const uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

std::string str(Color4B c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

::testing::AssertionResult near(Color4B actual, Color4B expected, int tolerance = 1)
{
    auto off = [&](uint8_t a, uint8_t e) { return std::abs(int(a) - int(e)) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a))
        return ::testing::AssertionFailure() << "got " << str(actual) << ", expected " << str(expected);
    return ::testing::AssertionSuccess();
}

Image filled(int w, int h, Color4B c)
{
    Image image(w, h);
    image.fill(c.r, c.g, c.b, c.a);
    return image;
}

// The whole target, drawn by a quad covering it.
AffineTransform cover(const Image& target)
{
    return AffineTransform::scaling(float(target.width()), float(target.height()));
}

// Premultiplied source (0.4, 0.2, 0, 0.4) over targets (0, 0.8, 1, 1) and (0, 0.4, 0.2, 0.6).
constexpr Color4B kSrc{102, 51, 0, 102};
constexpr Color4B kOpaqueDst{0, 204, 255, 255};
constexpr Color4B kHalfDst{0, 102, 51, 153};

struct BlendCase {
    const char* name;
    BlendFunc blend;
    Color4B dst;
    Color4B expected;  // worked out by hand from result = src x fs + dst x fd, clamped
};

const BlendCase kBlendCases[] = {
    {"over", {F::One, F::OneMinusSrcAlpha}, kOpaqueDst, {102, 173, 153, 255}},
    {"erase", {F::Zero, F::OneMinusSrcAlpha}, kOpaqueDst, {0, 122, 153, 153}},
    {"straight alpha", {F::SrcAlpha, F::OneMinusSrcAlpha}, kOpaqueDst, {41, 143, 153, 194}},
    {"additive", {F::SrcAlpha, F::One}, kOpaqueDst, {41, 224, 255, 255}},
    {"add, clamped", {F::One, F::One}, kOpaqueDst, {102, 255, 255, 255}},
    {"copy", {F::One, F::Zero}, kOpaqueDst, kSrc},
    {"keep", {F::Zero, F::One}, kOpaqueDst, kOpaqueDst},
    {"multiply", {F::DstColor, F::Zero}, kOpaqueDst, {0, 41, 0, 102}},
    {"screen", {F::OneMinusDstColor, F::One}, kOpaqueDst, {102, 214, 255, 255}},
    {"source colour", {F::SrcColor, F::OneMinusSrcColor}, kOpaqueDst, {41, 173, 255, 194}},
    {"destination alpha", {F::DstAlpha, F::OneMinusDstAlpha}, kHalfDst, {61, 71, 20, 122}},
    {"under", {F::OneMinusDstAlpha, F::One}, kHalfDst, {41, 122, 51, 194}},
    {"brush", {F::Zero, F::OneMinusDstAlpha}, kHalfDst, {0, 41, 20, 61}},
    {"one minus destination colour", {F::Zero, F::OneMinusDstColor}, kHalfDst, {0, 61, 41, 61}},
    {"over a half target", {F::One, F::OneMinusSrcAlpha}, kHalfDst, {102, 112, 31, 194}},
};

}  // namespace

// Every case through the solid fill and through a textured draw, 13 pixels wide so that the
// eight- and four-pixel vector bodies and the scalar tails of the span kernels all take part.
TEST(RendererBlend, FactorsMatchHandComputedPixels)
{
    const Image texture = filled(4, 4, kSrc);
    for (const BlendCase& c : kBlendCases) {
        for (bool textured : {false, true}) {
            Image target = filled(13, 2, c.dst);
            Renderer renderer(target);
            if (textured)
                renderer.drawImage(texture, Rect(0, 0, 4, 4),
                                   AffineTransform::scaling(13.0f / 4.0f, 2.0f / 4.0f), {255, 255, 255, 255},
                                   c.blend);
            else
                renderer.fillQuad(cover(target), kSrc, c.blend);
            for (int x = 0; x < 13; ++x)
                EXPECT_TRUE(near(at(target, x, 1), c.expected))
                    << c.name << (textured ? " (textured)" : " (solid)") << " at x " << x;
        }
    }
}

TEST(RendererBlend, GlEnumsOutsideTheTableFallBackToPremultipliedOver)
{
    EXPECT_EQ(BlendFunc::fromGl(770, 1), (BlendFunc{F::SrcAlpha, F::One}));
    EXPECT_EQ(BlendFunc::fromGl(0, 773), (BlendFunc{F::Zero, F::OneMinusDstAlpha}));
    EXPECT_EQ(BlendFunc::fromGl(12345, 1), BlendFunc::premultipliedAlpha());
    EXPECT_EQ(BlendFunc::fromGl(1, 0x0308), BlendFunc::premultipliedAlpha());
}

// Brush dabs with colour writes limited to alpha: the colour channels stay, alpha follows the blend.
TEST(RendererMask, AlphaOnlyWritesKeepColour)
{
    struct Case {
        const char* name;
        BlendFunc blend;
        Color4B dst, expected;
    };
    const Case cases[] = {
        // A dst-alpha brush erases the whole rectangle, whatever the brush picture holds.
        {"brush", {F::Zero, F::OneMinusDstAlpha}, kOpaqueDst, {0, 204, 255, 0}},
        {"brush over half alpha", {F::Zero, F::OneMinusDstAlpha}, kHalfDst, {0, 102, 51, 61}},
        {"erase", {F::Zero, F::OneMinusSrcAlpha}, kOpaqueDst, {0, 204, 255, 153}},
        {"restore", {F::One, F::OneMinusSrcAlpha}, {0, 0, 0, 0}, {0, 0, 0, 102}},
        {"restore over half", {F::One, F::OneMinusSrcAlpha}, kHalfDst, {0, 102, 51, 194}},
    };
    // A brush picture that is transparent in its left half.
    Image brush(13, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 4; x < 13; ++x) std::copy_n(&kSrc.r, 4, brush.pixel(x, y));
    for (const Case& c : cases) {
        Image target = filled(13, 2, c.dst);
        Renderer renderer(target);
        renderer.setColorMask(ColorMask::alphaOnly());
        renderer.drawImage(brush, Rect(0, 0, 13, 2), AffineTransform::identity(), {255, 255, 255, 255}, c.blend);
        EXPECT_TRUE(near(at(target, 6, 0), c.expected)) << c.name;
        bool readsSource = c.blend.dst == F::OneMinusSrcAlpha;
        EXPECT_TRUE(near(at(target, 1, 0), readsSource ? c.dst : c.expected)) << c.name << ", transparent half";
    }
}

TEST(RendererMask, OnlyEnabledChannelsAreWritten)
{
    Image target = filled(6, 1, kOpaqueDst);
    Renderer renderer(target);
    renderer.setColorMask({true, false, true, false});
    renderer.fillQuad(cover(target), {255, 255, 0, 255}, BlendFunc::premultipliedAlpha());
    EXPECT_TRUE(near(at(target, 3, 0), {255, 204, 0, 255}, 0));
    renderer.setColorMask({false, false, false, false});
    renderer.fillQuad(cover(target), {9, 9, 9, 9}, {F::One, F::Zero});
    EXPECT_TRUE(near(at(target, 3, 0), {255, 204, 0, 255}, 0));
}

TEST(RendererSampling, BilinearRampAndModulation)
{
    // Two opaque texels, black and white, stretched over 8 pixels: pixel centres fall at texel
    // positions (x + 0.5) / 4 - 0.5, clamped to the first and last texel.
    Image ramp(2, 1);
    std::fill_n(ramp.pixel(0, 0), 3, 0);
    ramp.pixel(0, 0)[3] = 255;
    std::fill_n(ramp.pixel(1, 0), 4, 255);
    Image target(8, 1);
    Renderer renderer(target);
    renderer.drawImage(ramp, Rect(0, 0, 2, 1), AffineTransform::scaling(4, 1), {255, 255, 255, 255},
                       {F::One, F::Zero});
    const int expected[8] = {0, 0, 32, 96, 159, 223, 255, 255};
    for (int x = 0; x < 8; ++x) {
        EXPECT_NEAR(at(target, x, 0).r, expected[x], 1) << "x " << x;
        EXPECT_EQ(at(target, x, 0).a, 255) << "x " << x;
    }

    // Tint and opacity arrive premultiplied: white at half opacity tinted red is (128, 0, 0, 128).
    Image white = filled(3, 3, {255, 255, 255, 255});
    Image out(3, 3);
    Renderer tinted(out);
    tinted.drawImage(white, Rect(0, 0, 3, 3), AffineTransform::identity(), {128, 0, 0, 128},
                     BlendFunc::premultipliedAlpha());
    EXPECT_TRUE(near(at(out, 1, 1), {128, 0, 0, 128}, 0));
}

// Bilinear sampling of linear ramps is exact, so every covered pixel away from the picture's edge
// can be checked against the ramp's value at its centre, mapped back into the picture: this covers
// the weights and channel order of every sampling path, wide rows included, with and without a tint.
TEST(RendererSampling, TurnedRampsSampleTheirValueAtPixelCentres)
{
    Image ramp(64, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = ramp.pixel(x, y);
            p[0] = uint8_t(4 * x), p[1] = uint8_t(16 * y), p[2] = uint8_t(255 - 4 * x), p[3] = 255;
        }
    float r = degreesToRadians(10);
    AffineTransform toTarget = AffineTransform::translation(3.3f, 2.7f) *
                               AffineTransform{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0} *
                               AffineTransform::scaling(2.5f, 1.75f);
    AffineTransform back = toTarget.inverse();
    for (uint8_t tint : {uint8_t(255), uint8_t(128)}) {
        Image target(170, 60);
        Renderer renderer(target);
        renderer.drawImage(ramp, Rect(0, 0, 64, 16), toTarget, {tint, tint, tint, tint}, {F::One, F::Zero});
        int checked = 0;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                Vec2 uv = back.apply({x + 0.5f, y + 0.5f});
                float s = uv.x - 0.5f, t = uv.y - 0.5f;  // in texel-centre units
                if (s < 0.05f || s > 62.95f || t < 0.05f || t > 14.95f) continue;
                const float k = tint / 255.0f;
                Color4B expected{uint8_t(std::lround(4 * s * k)), uint8_t(std::lround(16 * t * k)),
                                 uint8_t(std::lround((255 - 4 * s) * k)), tint};
                ASSERT_TRUE(near(at(target, x, y), expected, 2)) << x << ", " << y << " tint " << int(tint);
                ++checked;
            }
        EXPECT_GT(checked, 1500);
    }
}

// A picture with a red left half and a blue right half, turned and scaled: covered pixels fill the
// box the transform gives for the quad, the halves land where the transform sends them.
TEST(RendererCoverage, RotatedScaledQuadFillsItsBox)
{
    Image picture(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t* p = picture.pixel(x, y);
            p[0] = x < 10 ? 255 : 0;
            p[2] = x < 10 ? 0 : 255;
            p[3] = 255;
        }
    for (float degrees : {0.0f, 30.0f, 90.0f, 135.0f, -60.0f}) {
        Image target(100, 100);
        Renderer renderer(target);
        float r = degreesToRadians(degrees);
        AffineTransform rotate{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
        AffineTransform toTarget = AffineTransform::translation(50.3f, 49.6f) * rotate *
                                   AffineTransform::scaling(2.5f, 1.5f) * AffineTransform::translation(-10, -5);
        renderer.drawImage(picture, Rect(0, 0, 20, 10), toTarget, {255, 255, 255, 255},
                           BlendFunc::premultipliedAlpha());

        Rect box = toTarget.applyToRect(Rect(0, 0, 20, 10));
        int minX = 100, minY = 100, maxX = -1, maxY = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (at(target, x, y).a) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        EXPECT_NEAR(minX, box.getMinX(), 1.0) << degrees;
        EXPECT_NEAR(maxX + 1, box.getMaxX(), 1.0) << degrees;
        EXPECT_NEAR(minY, box.getMinY(), 1.0) << degrees;
        EXPECT_NEAR(maxY + 1, box.getMaxY(), 1.0) << degrees;

        Vec2 red = toTarget.apply({5, 5}), blue = toTarget.apply({15, 5});
        EXPECT_TRUE(near(at(target, int(red.x), int(red.y)), {255, 0, 0, 255}, 0)) << degrees;
        EXPECT_TRUE(near(at(target, int(blue.x), int(blue.y)), {0, 0, 255, 255}, 0)) << degrees;
    }
}

// Flips are mirror transforms: the red half of a horizontally flipped quad is on the right.
TEST(RendererCoverage, MirrorTransformFlips)
{
    Image picture(4, 2);
    for (int x = 0; x < 4; ++x) {
        picture.pixel(x, 0)[x < 2 ? 0 : 2] = 255, picture.pixel(x, 0)[3] = 255;
        picture.pixel(x, 1)[x < 2 ? 0 : 2] = 255, picture.pixel(x, 1)[3] = 255;
    }
    Image target(4, 2);
    Renderer renderer(target);
    renderer.drawImage(picture, Rect(0, 0, 4, 2), AffineTransform{-1, 0, 0, 1, 4, 0}, {255, 255, 255, 255},
                       BlendFunc::premultipliedAlpha());
    EXPECT_TRUE(near(at(target, 0, 0), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(near(at(target, 3, 1), {255, 0, 0, 255}, 0));
}

// Quads sharing an edge at a fractional position draw each pixel once: additive halves would
// show any pixel drawn twice.
TEST(RendererCoverage, SharedEdgesDrawOnce)
{
    Image target(10, 4);
    Renderer renderer(target);
    const BlendFunc add{F::One, F::One};
    for (float edge : {3.5f, 4.0f, 6.25f}) {
        target.fill(0, 0, 0, 0);
        renderer.fillQuad(AffineTransform{edge, 0, 0, 4, 0, 0}, {100, 100, 100, 100}, add);
        renderer.fillQuad(AffineTransform{10 - edge, 0, 0, 4, edge, 0}, {100, 100, 100, 100}, add);
        for (int x = 0; x < 10; ++x) EXPECT_EQ(at(target, x, 2).a, 100) << "edge " << edge << " x " << x;
    }
}

TEST(RendererClip, QuadsOffTheTargetAndDegenerateTransforms)
{
    Image picture = filled(8, 8, {255, 255, 255, 255});
    Image target(16, 16);
    Renderer renderer(target);
    const Color4B white{255, 255, 255, 255};
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const AffineTransform degenerate[] = {
        {0, 0, 0, 0, 5, 5},                     // scale 0
        {1e-9f, 0, 0, 1e-9f, 5, 5},             // far below a pixel
        {1e9f, 0, 0, 1e9f, -5e9f, -5e9f},       // huge
        {1, 0, 0, 1, 1e30f, 0},                 // far away
        {nan, 0, 0, 1, 0, 0},
        {1, 0, 0, 1, inf, 0},
        {1, 1, 1, 1, 0, 0},                     // singular
    };
    for (const AffineTransform& m : degenerate) {
        renderer.drawImage(picture, Rect(0, 0, 8, 8), m, white, BlendFunc::premultipliedAlpha());
        renderer.fillQuad(m, white, BlendFunc::premultipliedAlpha());
    }
    // A source rectangle outside the picture and an empty picture draw nothing.
    renderer.drawImage(picture, Rect(20, 20, 8, 8), AffineTransform::identity(), white, BlendFunc::premultipliedAlpha());
    renderer.drawImage(Image(), Rect(0, 0, 8, 8), AffineTransform::identity(), white, BlendFunc::premultipliedAlpha());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(at(target, x, y).a, 0) << x << ", " << y;

    // Hanging over every edge: exactly the overlap is drawn.
    renderer.drawImage(picture, Rect(0, 0, 8, 8), AffineTransform::scaling(4, 4) * AffineTransform::translation(-2, -2),
                       white, BlendFunc::premultipliedAlpha());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(at(target, x, y).a, 255) << x << ", " << y;
}

TEST(RendererClip, CircleClipDrawsInsideOnly)
{
    Image target(40, 40);
    Renderer renderer(target);
    renderer.setCircleClip(std::make_pair(Vec2{20, 20}, 10.0f));
    renderer.fillQuad(cover(target), {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
    renderer.setCircleClip(std::nullopt);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            float d = Vec2{x + 0.5f, y + 0.5f}.distance({20, 20});
            if (std::abs(d - 10) < 0.01f) continue;
            ASSERT_EQ(at(target, x, y).a, d < 10 ? 255 : 0) << x << ", " << y;
        }
    // A circle clip of radius 0 draws nothing.
    target.fill(0, 0, 0, 0);
    renderer.setCircleClip(std::make_pair(Vec2{20, 20}, 0.0f));
    renderer.fillQuad(cover(target), {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
    EXPECT_EQ(at(target, 20, 20).a, 0);
}

#if defined(__linux__)
// How many pages of [data, data + bytes) hold memory now.
size_t residentPages(const void* data, size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = uintptr_t(data) / page * page, end = uintptr_t(data) + bytes;
    std::vector<unsigned char> held((end - begin + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(begin), end - begin, held.data()) != 0) return SIZE_MAX;
    return size_t(std::count_if(held.begin(), held.end(), [](unsigned char c) { return (c & 1) != 0; }));
}
#endif

// A large picture (a canvas) holds memory only for the pages written, and a clear to transparent
// black gives them back while the picture reads as cleared, the partly used last page too.
TEST(PixelMemory, LargePicturesHoldOnlyWhatIsDrawn)
{
    Image image(1000, 333);  // not a whole number of pages
    const std::vector<uint8_t> zeros(image.byteSize(), 0);
    auto bytes = [&] { return std::as_const(image).data(); };
#if defined(__linux__)
    // Pages are counted only where large blocks are mapped (not in a build with AddressSanitizer,
    // whose own allocator guards them); the values are checked everywhere.
    const bool mapped = pixel_memory::mapsLargeBlocks();
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    if (mapped) {
        EXPECT_EQ(residentPages(bytes(), image.byteSize()), 0u) << "nothing written yet";
    }
#endif
    image.fill(10, 20, 30, 255);
    EXPECT_EQ(at(image, 999, 332), (Color4B{10, 20, 30, 255}));
#if defined(__linux__)
    if (mapped) {
        EXPECT_EQ(residentPages(bytes(), image.byteSize()), (image.byteSize() + page - 1) / page);
    }
#endif
    image.fill(0, 0, 0, 0);
#if defined(__linux__)
    if (mapped) {
        EXPECT_LE(residentPages(bytes(), image.byteSize()), 1u) << "only the last, partly used page";
    }
#endif
    EXPECT_EQ(std::memcmp(bytes(), zeros.data(), zeros.size()), 0);
    image.pixel(500, 200)[3] = 7;
    EXPECT_EQ(at(image, 500, 200).a, 7);
    EXPECT_EQ(at(image, 499, 200).a, 0);
    Image copy = image.clone();
    EXPECT_EQ(std::memcmp(std::as_const(copy).data(), bytes(), image.byteSize()), 0);
}
