// Drawing in bands on a worker pool against drawing at once: every thread count and every split
// of the target into bands must give the same bytes, on every vector path, for a draw list that
// uses every kind of draw and state; and pictures changed or freed while recorded draws wait for
// them must be drawn as they were when the draws were recorded.
#include "engine/image.h"
#include "engine/renderer.h"
#include "random_picture.h"
#include "engine/worker_pool.h"
#include "vector_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace engine;

namespace {

AffineTransform turned(float x, float y, float turn, float scale, const Rect& source)
{
    return AffineTransform::translation(x, y) *
           AffineTransform{std::cos(turn) * scale, std::sin(turn) * scale, -std::sin(turn) * scale,
                           std::cos(turn) * scale, 0, 0} *
           AffineTransform::translation(-source.getMidX(), -source.getMidY());
}

struct Pictures {
    Image small, large, sprite;
};

// Every kind of draw with every kind of state: sampled and whole-pixel quads under each blend,
// opaque pictures not turned that hide what was drawn before them, solid fills, alpha-only and
// partial masks, a round clip, triangles, blits and a clear halfway.
void drawRichList(Renderer& r, const Pictures& p)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> unit(0, 1);
    const int w = r.targetWidth(), h = r.targetHeight();
    const BlendFunc blends[] = {BlendFunc::premultipliedAlpha(), BlendFunc::additive(), BlendFunc::erase(),
                                {BlendFactor::One, BlendFactor::Zero}, {BlendFactor::DstColor, BlendFactor::SrcColor},
                                {BlendFactor::Zero, BlendFactor::OneMinusDstAlpha}};
    r.drawImage(p.large, Rect(0, 0, 120, 90), AffineTransform::scaling(w / 120.0f, h / 90.0f), {255, 255, 255, 255},
                BlendFunc::premultipliedAlpha());
    for (int i = 0; i < 90; ++i) {
        const Image& picture = i % 3 ? p.small : p.large;
        const Rect source = i % 4 == 1 ? Rect(3, 2, 20, 15) : Rect(0, 0, float(picture.width()), float(picture.height()));
        const uint8_t o = uint8_t(120 + i);
        if (i == 30) r.setCircleClip(std::make_pair(Vec2{w * 0.5f, h * 0.4f}, h * 0.35f));
        if (i == 50) r.setCircleClip(std::nullopt);
        r.setColorMask(i % 9 == 0 ? ColorMask::alphaOnly() : i % 13 == 0 ? ColorMask{true, false, true, true} : ColorMask::all());
        if (i % 10 == 5)
            r.drawImage(picture, source, AffineTransform::translation(float(int(unit(rng) * w)), float(int(unit(rng) * h))),
                        {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
        else if (i % 10 == 3)
            // Not turned: opaque parts replace what the draws before put there.
            r.drawImage(picture, source,
                        AffineTransform::translation(unit(rng) * w, unit(rng) * h) *
                            AffineTransform::scaling(i % 20 == 3 ? 1.0f : (i % 40 == 13 ? -1.0f : 0.5f) + 2 * unit(rng),
                                                     0.4f + 2.5f * unit(rng)),
                        {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
        else if (i % 10 == 7)
            r.fillQuad(turned(unit(rng) * w, unit(rng) * h, unit(rng) * 6.3f, 30, Rect(0, 0, 1, 1)), {o, 30, 60, o},
                       blends[i % 2]);
        else
            r.drawImage(picture, source, turned(unit(rng) * w, unit(rng) * h, unit(rng) * 6.3f, 0.4f + 2.5f * unit(rng), source),
                        {o, o, uint8_t(255 - i), o}, blends[i % 6]);
        if (i == 60) r.clear({10, 20, 30, 255});
    }
    r.setColorMask(ColorMask::all());
    // Inside the target, so that the pixels at both ends of their opaque runs hide what the draws
    // since the clear put there; at offsets that end the runs at every place in a group of pixels.
    for (int k = 0; k < 8; ++k)
        r.drawImage(p.large, Rect(0, 0, 120, 90),
                    AffineTransform::translation(13.3f + 3.1f * k, 15.6f + 7.0f * k) *
                        (k % 2 ? AffineTransform::scaling(1.0f, 1.2f) : AffineTransform::scaling(1.37f, 0.83f)),
                    {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
    // A fan of triangles over the large picture, half of it inside a round clip.
    std::vector<float> positions, texels;
    std::vector<uint16_t> indices;
    for (int k = 0; k < 12; ++k) {
        const float a = 0.52f * k;
        positions.insert(positions.end(), {w * 0.5f + std::cos(a) * w * 0.45f, h * 0.5f + std::sin(a) * h * 0.45f});
        texels.insert(texels.end(), {60 + std::cos(a) * 55, 45 + std::sin(a) * 40});
    }
    positions.insert(positions.end(), {w * 0.5f, h * 0.5f});
    texels.insert(texels.end(), {60, 45});
    for (uint16_t k = 0; k < 12; ++k) indices.insert(indices.end(), {12, k, uint16_t((k + 1) % 12)});
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) r.setCircleClip(std::make_pair(Vec2{w * 0.3f, h * 0.6f}, h * 0.3f));
        r.drawTriangles(p.large, Rect(4, 4, 110, 80), positions.data(), texels.data(), 13, indices.data(),
                        int(indices.size()), {200, 180, 255, 220}, pass ? BlendFunc::additive() : BlendFunc::premultipliedAlpha());
    }
    r.setCircleClip(std::nullopt);
    for (int i = 0; i < 40; ++i)
        r.blitImage(p.sprite, int(unit(rng) * (w + 20)) - 10, int(unit(rng) * (h + 20)) - 10,
                    {uint8_t(5 * i), 200, 100, 220}, i % 2 == 0);
}

enum class Path { Avx2, Vector128, Scalar };

void usePath(Path p)
{
    render::allowAvx2(p == Path::Avx2);
    render::allow128(p != Path::Scalar);
}

Image drawn(const Pictures& p, WorkerPool* pool, int bandRows)
{
    Image target(203, 157);
    std::mt19937 rng(5);
    for (size_t i = 0; i < target.byteSize(); ++i) target.data()[i] = uint8_t(rng());
    Renderer renderer(target, pool);
    renderer.setBandRows(bandRows);
    drawRichList(renderer, p);
    renderer.finish();
    return target;
}

bool sameBytes(const Image& a, const Image& b)
{
    return a.byteSize() == b.byteSize() && std::memcmp(a.data(), b.data(), a.byteSize()) == 0;
}

}  // namespace

TEST(RendererBands, EveryThreadCountAndSplitGivesTheBytesOfDrawingAtOnce)
{
    std::mt19937 rng(8);
    Pictures pictures{randomPicture(rng, 37, 29), randomPicture(rng, 120, 90), randomPicture(rng, 14, 11)};
    // The large picture's last columns clear, so that its opaque runs end inside it, where the
    // texel after them has weight; its clear parts of a different width on each row, so that a
    // sample's two source rows have different runs.
    for (int y = 0; y < pictures.large.height(); ++y) {
        const int right = 12 + y * 5 % 11;
        std::memset(pictures.large.pixel(120 - right, y), 0, size_t(right) * 4);
        std::memset(pictures.large.pixel(0, y), 0, size_t(30 + y * 7 % 23) * 4);
    }
    std::vector<Path> paths{Path::Scalar};
    if (render::has128()) paths.push_back(Path::Vector128);
    if (render::hasAvx2()) paths.push_back(Path::Avx2);
    std::vector<std::unique_ptr<WorkerPool>> pools;
    for (int threads = 1; threads <= WorkerPool::kMaxThreads; ++threads) pools.push_back(std::make_unique<WorkerPool>(threads));
    for (Path path : paths) {
        usePath(path);
        const Image reference = drawn(pictures, nullptr, 0);
        for (const auto& pool : pools)
            // The chosen split, one row, an odd height that cuts blocks of four, and one band.
            for (int bandRows : {0, 1, 7, 53, 157}) {
                SCOPED_TRACE("threads " + std::to_string(pool->threadCount()) + ", bands of " + std::to_string(bandRows) +
                             " rows, path " + std::to_string(int(path)));
                EXPECT_TRUE(sameBytes(drawn(pictures, pool.get(), bandRows), reference));
            }
    }
    usePath(Path::Avx2);
}

TEST(RendererBands, PicturesChangedOrFreedWhileDrawsWaitAreDrawnAsTheyWere)
{
    // A picture drawn, then painted over, moved away and freed before the frame finishes; and the
    // target written directly between draws. Each must come out as drawing at once gives.
    std::mt19937 rng(4);
    const Image stamp = randomPicture(rng, 16, 16);
    const Image first = randomPicture(rng, 40, 30);
    WorkerPool pool(3);
    auto frame = [&](WorkerPool* p) {
        Image target(90, 70);
        auto picture = std::make_unique<Image>(first.clone());
        Renderer renderer(target, p);
        const Rect all(0, 0, 40, 30);
        renderer.drawImage(*picture, all, turned(45, 35, 0.3f, 1.7f, all), {255, 255, 255, 255},
                           BlendFunc::premultipliedAlpha());
        Renderer(*picture).drawImage(stamp, Rect(0, 0, 16, 16), AffineTransform::translation(10, 5),
                                     {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
        renderer.drawImage(*picture, all, turned(30, 40, -0.5f, 1.2f, all), {200, 200, 200, 200}, BlendFunc::additive());
        picture->fill(0, 90, 0, 255);
        renderer.drawImage(*picture, all, turned(60, 20, 1.1f, 0.8f, all), {255, 255, 255, 255},
                           BlendFunc::premultipliedAlpha());
        Image moved = std::move(*picture);
        renderer.drawImage(moved, all, turned(20, 50, 2.0f, 1.0f, all), {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
        picture.reset();
        renderer.target().pixel(3, 3)[0] = 77;
        renderer.drawImage(stamp, Rect(0, 0, 16, 16), AffineTransform::translation(0, 0), {128, 128, 128, 128},
                           BlendFunc::premultipliedAlpha());
        renderer.finish();
        return target;
    };
    EXPECT_TRUE(sameBytes(frame(&pool), frame(nullptr)));
}
