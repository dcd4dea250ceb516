// The renderer's vector bodies against its scalar reference: the same draws with the AVX2 bodies
// on and off must give the same bytes. Random pictures with transparent areas, sub-rectangles of
// larger pictures (nothing may bleed in from outside them), pictures one texel wide or high, and
// turned, scaled and mirrored transforms reach the clamped edges, the tails and the skipped groups.
#include "engine/image.h"
#include "engine/renderer.h"
#include "span_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace engine;

namespace {

Image randomPicture(std::mt19937& rng, int w, int h)
{
    Image image(w, h);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.pixel(x, y);
            // A transparent band and an opaque band, so whole groups of samples are empty or solid.
            int a = x < w / 4 ? 0 : x > w / 2 ? 255 : byte(rng);
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(byte(rng) * a / 255);
            p[3] = uint8_t(a);
        }
    return image;
}

struct Draw {
    Rect source;
    AffineTransform toTarget;
    Color4B modulate;
    BlendFunc blend;
    ColorMask mask;
};

Image drawAll(const Image& picture, const std::vector<Draw>& draws, bool vector)
{
    render::allowAvx2(vector);
    Image target(97, 83);
    std::mt19937 rng(5);
    for (size_t i = 0; i < target.byteSize(); ++i) target.data()[i] = uint8_t(rng());
    Renderer renderer(target);
    for (const Draw& d : draws) {
        renderer.setColorMask(d.mask);
        renderer.drawImage(picture, d.source, d.toTarget, d.modulate, d.blend);
    }
    render::allowAvx2(true);
    return target;
}

}  // namespace

TEST(RendererPaths, VectorBodiesMatchTheScalarReference)
{
    if (!render::hasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> unit(0, 1);
    const Image picture = randomPicture(rng, 37, 29);
    const Rect sources[] = {Rect(0, 0, 37, 29), Rect(5, 3, 20, 17), Rect(9, 4, 1, 20), Rect(2, 11, 30, 1),
                            Rect(10, 10, 2, 2)};
    const BlendFunc blends[] = {BlendFunc::premultipliedAlpha(), {BlendFactor::One, BlendFactor::Zero},
                                BlendFunc::erase(), BlendFunc::additive()};
    const Color4B modulates[] = {{255, 255, 255, 255}, {200, 120, 40, 200}, {0, 0, 0, 0}};
    std::vector<Draw> draws;
    for (int i = 0; i < 120; ++i) {
        const Rect& source = sources[i % 5];
        float turn = unit(rng) * 6.3f, scale = 0.3f + 2.5f * unit(rng);
        float flip = i % 7 == 0 ? -1.0f : 1.0f;
        AffineTransform toTarget = AffineTransform::translation(unit(rng) * 97, unit(rng) * 83) *
                                   AffineTransform{std::cos(turn) * scale * flip, std::sin(turn) * scale,
                                                   -std::sin(turn) * scale, std::cos(turn) * scale, 0, 0} *
                                   AffineTransform::translation(-source.getMidX(), -source.getMidY());
        ColorMask mask = i % 11 == 0 ? ColorMask::alphaOnly() : ColorMask::all();
        draws.push_back({source, toTarget, modulates[i % 3], blends[(i / 3) % 4], mask});
    }
    const Image fast = drawAll(picture, draws, true), reference = drawAll(picture, draws, false);
    ASSERT_EQ(fast.byteSize(), reference.byteSize());
    int differing = 0;
    for (size_t i = 0; i < fast.byteSize(); i += 4)
        differing += std::memcmp(fast.data() + i, reference.data() + i, 4) != 0;
    EXPECT_EQ(differing, 0);
}
