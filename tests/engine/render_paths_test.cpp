// The renderer's vector bodies against its scalar reference: the same draws on every vector path
// the processor has (AVX2, the 128-bit form) and on the portable loops must give the same bytes. Random pictures with transparent areas, sub-rectangles of
// larger pictures (nothing may bleed in from outside them), pictures one texel wide or high, and
// turned, scaled and mirrored transforms reach the clamped edges, the tails and the skipped groups.
// Draws that skip the transparent surround of a picture must give the same bytes as full rows.
#include "engine/image.h"
#include "engine/process_switches.h"
#include "engine/renderer.h"
#include "draw_list.h"
#include "random_picture.h"
#include "span_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>

using namespace engine;

namespace {

struct Draw {
    Rect source;
    AffineTransform toTarget;
    Color4B modulate;
    BlendFunc blend;
    ColorMask mask;
};

// The kernels a draw may use: AVX2 bodies (with 128-bit tails), the 128-bit form alone, or the
// portable loops, the reference.
enum class Path { Avx2, Vector128, Scalar };

const char* nameOf(Path p) { return p == Path::Avx2 ? "AVX2" : p == Path::Vector128 ? "128-bit" : "scalar"; }

// The vector paths this processor runs.
std::vector<Path> vectorPaths()
{
    std::vector<Path> paths;
    if (render::hasAvx2()) paths.push_back(Path::Avx2);
    if (render::has128()) paths.push_back(Path::Vector128);
    return paths;
}

void usePath(Path p)
{
    render::allowAvx2(p == Path::Avx2);
    render::allow128(p != Path::Scalar);
}

Image drawAll(const Image& picture, const std::vector<Draw>& draws, Path path, int width = 97, int height = 83)
{
    usePath(path);
    Image target(width, height);
    std::mt19937 rng(5);
    for (size_t i = 0; i < target.byteSize(); ++i) target.data()[i] = uint8_t(rng());
    Renderer renderer(target);
    for (const Draw& d : draws) {
        renderer.setColorMask(d.mask);
        renderer.drawImage(picture, d.source, d.toTarget, d.modulate, d.blend);
    }
    usePath(Path::Avx2);
    return target;
}

}  // namespace

TEST(RendererPaths, VectorBodiesMatchTheScalarReference)
{
    if (vectorPaths().empty()) GTEST_SKIP() << "no vector path on this processor";
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> unit(0, 1);
    const Image picture = randomPicture(rng, 37, 29);
    const Rect sources[] = {Rect(0, 0, 37, 29), Rect(5, 3, 20, 17), Rect(9, 4, 1, 20), Rect(2, 11, 30, 1),
                            Rect(10, 10, 2, 2)};
    const BlendFunc blends[] = {BlendFunc::premultipliedAlpha(), {BlendFactor::One, BlendFactor::Zero},
                                BlendFunc::erase(), BlendFunc::additive()};
    // The last colour's small channels give biased sums of 2^15 and more (see `FoldedModulate`).
    const Color4B modulates[] = {{255, 255, 255, 255}, {200, 120, 40, 200}, {0, 0, 0, 0}, {3, 64, 1, 127}};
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
        draws.push_back({source, toTarget, modulates[i % 4], blends[(i / 4) % 4], mask});
    }
    // Pictures not turned, scaled in height only (one texel per pixel across, as squashed layers
    // are drawn) or both ways, at whole and fractional offsets: rows that keep to one pair of
    // source rows.
    for (int i = 0; i < 60; ++i) {
        const Rect& source = sources[i % 5];
        const float across = i % 3 == 0 ? 0.3f + 2.5f * unit(rng) : i % 7 == 0 ? -1.0f : 1.0f;
        const float down = 0.3f + 2.5f * unit(rng);
        const float x = i % 4 == 1 ? std::round(unit(rng) * 60) : unit(rng) * 60, y = unit(rng) * 50;
        const AffineTransform toTarget = AffineTransform::translation(x, y) * AffineTransform::scaling(across, down) *
                                         AffineTransform::translation(-source.getMinX(), -source.getMinY());
        draws.push_back({source, toTarget, modulates[(i / 2) % 4], blends[i % 3 ? 0 : (i / 3) % 4],
                         i % 11 == 0 ? ColorMask::alphaOnly() : ColorMask::all()});
    }
    const Image reference = drawAll(picture, draws, Path::Scalar);
    for (Path path : vectorPaths()) {
        const Image fast = drawAll(picture, draws, path);
        ASSERT_EQ(fast.byteSize(), reference.byteSize());
        int differing = 0;
        for (size_t i = 0; i < fast.byteSize(); i += 4)
            differing += std::memcmp(fast.data() + i, reference.data() + i, 4) != 0;
        EXPECT_EQ(differing, 0) << nameOf(path);
    }
}

namespace {

// A blob of random colour inside a transparent surround: the disc of the given radius, plus an
// isolated texel near one corner so that the surround is not symmetric.
Image blobPicture(std::mt19937& rng, int w, int h, float radius)
{
    Image image(w, h);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = x + 0.5f - w * 0.5f, dy = y + 0.5f - h * 0.5f;
            bool inside = dx * dx + dy * dy < radius * radius || (x == 3 && y == h - 5);
            int a = inside ? byte(rng) : 0;
            uint8_t* p = image.pixel(x, y);
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(byte(rng) * a / 255);
            p[3] = uint8_t(a);
        }
    return image;
}

int differingPixels(const Image& a, const Image& b)
{
    int differing = 0;
    for (size_t i = 0; i < a.byteSize(); i += 4) differing += std::memcmp(a.data() + i, b.data() + i, 4) != 0;
    return differing;
}

}  // namespace

TEST(RendererPaths, ThisProcessorsVectorFormIsTaken)
{
    // Where the 128-bit form is part of the target (NEON on arm64, SIMD128 in WebAssembly) a build
    // that fell back to the portable loops would still pass every other test here.
    std::cout << "vector paths:" << (render::hasAvx2() ? " AVX2" : "") << " 128-bit (" << render::vector128Name() << ")"
              << (render::has128() ? "" : " not available") << "\n";
#if defined(__aarch64__) || defined(__wasm_simd128__)
    EXPECT_TRUE(render::has128()) << render::vector128Name();
#endif
}

TEST(RendererPaths, PngRowsMatchTheScalarReference)
{
    // Files saved with and without alpha, and the pictures read back, with the 128-bit row
    // conversions and filters on and off: transparent, translucent and opaque groups of pixels and
    // a width that leaves a tail.
    std::mt19937 rng(17);
    const Image picture = randomPicture(rng, 53, 21);
    usePath(Path::Scalar);
    const std::vector<uint8_t> withAlpha = picture.encodePng(true), withoutAlpha = picture.encodePng(false);
    const std::optional<Image> back = Image::loadPngFromMemory(withAlpha);
    ASSERT_TRUE(back);
    for (Path path : vectorPaths()) {
        usePath(path);
        EXPECT_EQ(picture.encodePng(true), withAlpha) << nameOf(path);
        EXPECT_EQ(picture.encodePng(false), withoutAlpha) << nameOf(path);
        const std::optional<Image> again = Image::loadPngFromMemory(withAlpha);
        ASSERT_TRUE(again);
        EXPECT_EQ(differingPixels(*again, *back), 0) << nameOf(path);
    }
    usePath(Path::Avx2);
}

TEST(RendererPaths, FoldedModulateStaysWithinRoundingOfTheExactProduct)
{
    // Every channel value against every weighted sum a bilinear sample can have: the folded
    // product is within 0.63 of the exact one, never above 255, exact for opaque and transparent
    // texels, and a channel of 255 leaves the sample as unmodulated sampling rounds it.
    double worst = 0;
    int unlikeUnmodulated = 0;
    for (uint32_t m = 0; m <= 255; ++m) {
        const render::FoldedModulate f = render::foldModulate(m | 0xffu << 8 | (255 - m) << 16 | 128u << 24);
        for (int c = 0; c < 4; ++c) {
            const uint32_t value = c == 0 ? m : c == 1 ? 255 : c == 2 ? 255 - m : 128;
            auto folded = [&](uint32_t h) { return ((h + f.bias[c]) * f.scale[c]) >> 16; };
            ASSERT_EQ(folded(0), 0u) << m << " channel " << c;
            ASSERT_EQ(folded(255 * 128), value) << m << " channel " << c;
            for (uint32_t h = 0; h <= 255 * 128; ++h) {
                const uint32_t out = folded(h);
                worst = std::max(worst, std::abs(double(out) - double(h) * value / (255.0 * 128.0)));
                unlikeUnmodulated += value == 255 && out != (h + 64) >> 7;
            }
        }
    }
    EXPECT_LT(worst, 0.63);
    EXPECT_EQ(unlikeUnmodulated, 0);
}

TEST(RendererPaths, SkippingTheTransparentSurroundChangesNoPixel)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0, 1);
    const Image blob = blobPicture(rng, 90, 80, 30);
    const Image empty(70, 70);
    const Rect sources[] = {Rect(0, 0, 90, 80), Rect(10, 6, 70, 66), Rect(0, 0, 70, 70)};
    const BlendFunc blends[] = {BlendFunc::premultipliedAlpha(), BlendFunc::alphaNonPremultiplied(),
                                BlendFunc::additive(), {BlendFactor::One, BlendFactor::One}, BlendFunc::erase(),
                                {BlendFactor::One, BlendFactor::Zero}};
    const Color4B modulates[] = {{255, 255, 255, 255}, {200, 120, 40, 200}};
    for (const Image* picture : {&blob, &empty}) {
        std::vector<Draw> draws;
        for (int i = 0; i < 48; ++i) {
            const Rect& source = picture == &empty ? sources[2] : sources[i % 2];
            float turn = unit(rng) * 6.3f, scale = 0.8f + 1.2f * unit(rng);
            float flip = i % 5 == 0 ? -1.0f : 1.0f;
            AffineTransform toTarget = AffineTransform::translation(unit(rng) * 200, unit(rng) * 180) *
                                       AffineTransform{std::cos(turn) * scale * flip, std::sin(turn) * scale,
                                                       -std::sin(turn) * scale, std::cos(turn) * scale, 0, 0} *
                                       AffineTransform::translation(-source.getMidX(), -source.getMidY());
            ColorMask mask = i % 7 == 0 ? ColorMask::alphaOnly() : ColorMask::all();
            draws.push_back({source, toTarget, modulates[i % 2], blends[(i / 2) % 6], mask});
        }
        std::vector<Path> paths = vectorPaths();
        paths.push_back(Path::Scalar);
        for (Path path : paths) {
            const Image cut = drawAll(*picture, draws, path, 200, 180);
            engine::processSwitches().footprintCuts = false;
            const Image full = drawAll(*picture, draws, path, 200, 180);
            engine::processSwitches().footprintCuts = true;
            EXPECT_EQ(differingPixels(cut, full), 0) << nameOf(path) << " path";
        }
    }
}

TEST(RendererPaths, LongRowsOfTheFusedPathMatchTheScalarReference)
{
    // Rows far longer than a group and a batch of rows taller than the row buffer: a large blob
    // drawn turned and scaled up over most of a wide target.
    if (vectorPaths().empty()) GTEST_SKIP() << "no vector path on this processor";
    std::mt19937 rng(11);
    const Image blob = blobPicture(rng, 90, 80, 44);
    std::vector<Draw> draws;
    for (int i = 0; i < 6; ++i) {
        float turn = 0.4f * i, scale = 1.5f + 0.5f * i;
        draws.push_back({Rect(0, 0, 90, 80),
                         AffineTransform::translation(150, 110) *
                             AffineTransform{std::cos(turn) * scale, std::sin(turn) * scale, -std::sin(turn) * scale,
                                             std::cos(turn) * scale, 0, 0} *
                             AffineTransform::translation(-45, -40),
                         {uint8_t(255 - 30 * i), uint8_t(255 - 30 * i), uint8_t(255 - 30 * i), uint8_t(255 - 30 * i)},
                         BlendFunc::premultipliedAlpha(), ColorMask::all()});
    }
    const Image reference = drawAll(blob, draws, Path::Scalar, 301, 223);
    for (Path path : vectorPaths())
        EXPECT_EQ(differingPixels(drawAll(blob, draws, path, 301, 223), reference), 0) << nameOf(path);
}

TEST(RendererPaths, SampleTablesFollowChangesToThePicture)
{
    // A picture drawn often enough to get a sample table, then changed: by hand, by a fill and by
    // drawing into it. Each time the vector path must draw the picture as it is now.
    if (vectorPaths().empty()) GTEST_SKIP() << "no vector path on this processor";
    std::mt19937 rng(3);
    Image picture = randomPicture(rng, 41, 33);
    const Image stamp = randomPicture(rng, 12, 12);
    std::vector<Draw> draws;
    for (int i = 0; i < 8; ++i) {
        const Rect source = i % 2 ? Rect(0, 0, 41, 33) : Rect(4, 3, 30, 25);
        const float turn = 0.7f * i, scale = 0.6f + 0.3f * i;
        draws.push_back({source,
                         AffineTransform::translation(48, 40) *
                             AffineTransform{std::cos(turn) * scale, std::sin(turn) * scale, -std::sin(turn) * scale,
                                             std::cos(turn) * scale, 0, 0} *
                             AffineTransform::translation(-source.getMidX(), -source.getMidY()),
                         {255, 255, 255, 255}, i % 3 ? BlendFunc::premultipliedAlpha() : BlendFunc::additive(),
                         ColorMask::all()});
    }
    const auto changes = {
        +[](Image& p, const Image&) {
            for (int x = 0; x < p.width(); ++x) std::memset(p.pixel(x, 7), 0xff, 4);
        },
        +[](Image& p, const Image&) { p.fill(10, 20, 30, 40); },
        +[](Image& p, const Image& s) {
            Renderer(p).drawImage(s, Rect(0, 0, 12, 12), AffineTransform::translation(5, 5), {255, 255, 255, 255},
                                  BlendFunc::premultipliedAlpha());
        },
    };
    int step = 0;
    for (auto change : changes) {
        for (Path path : vectorPaths()) {
            drawAll(picture, draws, path);  // the table is made for the pixels as they are
            change(picture, stamp);
            const Image reference = drawAll(picture, draws, Path::Scalar);
            EXPECT_EQ(differingPixels(drawAll(picture, draws, path), reference), 0) << "change " << step << ", " << nameOf(path);
            engine::processSwitches().sampleTables = false;
            EXPECT_EQ(differingPixels(drawAll(picture, draws, path), reference), 0) << "change " << step << ", " << nameOf(path);
            engine::processSwitches().sampleTables = true;
        }
        ++step;
    }
}

TEST(RendererPaths, KeptFootprintsFollowChangesToThePicture)
{
    // The transparent surround of a picture, once found, is kept with it until its pixels change:
    // texels painted into the surround afterwards are drawn, with and without sample tables, on
    // every path.
    std::mt19937 rng(23);
    const Image blob = blobPicture(rng, 90, 80, 20);
    std::vector<Draw> draws;
    for (float turn : {0.0f, 0.5f})
        draws.push_back({Rect(0, 0, 90, 80),
                         AffineTransform::translation(50, 45) *
                             AffineTransform{std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 0, 0} *
                             AffineTransform::translation(-45, -40),
                         {255, 255, 255, 255}, BlendFunc::premultipliedAlpha(), ColorMask::all()});
    std::vector<Path> paths = vectorPaths();
    paths.push_back(Path::Scalar);
    for (bool tables : {true, false}) {
        engine::processSwitches().sampleTables = tables;
        for (Path path : paths) {
            Image picture = blob.clone();
            for (int i = 0; i < 2; ++i) drawAll(picture, draws, path, 100, 90);
            for (int x : {40, 88}) std::memset(picture.pixel(x, 2), 0xff, 4);
            engine::processSwitches().footprintCuts = false;
            const Image reference = drawAll(picture, draws, Path::Scalar, 100, 90);
            engine::processSwitches().footprintCuts = true;
            EXPECT_EQ(differingPixels(drawAll(picture, draws, path, 100, 90), reference), 0)
                << nameOf(path) << (tables ? " with" : " without") << " sample tables";
        }
    }
    engine::processSwitches().sampleTables = true;
}

TEST(RendererPaths, SampleTablesGiveTheirMemoryBack)
{
    if (vectorPaths().empty()) GTEST_SKIP() << "no vector sampler on this processor";
    const size_t before = render::sampleTableBytes();
    {
        std::mt19937 rng(9);
        Image picture = randomPicture(rng, 64, 48);
        Image target(80, 80);
        Renderer renderer(target);
        const AffineTransform turned = AffineTransform::translation(40, 40) * AffineTransform{0.8f, 0.6f, -0.6f, 0.8f, 0, 0} *
                                       AffineTransform::translation(-32, -24);
        for (int i = 0; i < 2; ++i)
            renderer.drawImage(picture, Rect(0, 0, 64, 48), turned, {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
        EXPECT_EQ(render::sampleTableBytes(), before + size_t(66) * 49 * 8);
        picture.fill(1, 2, 3, 4);
        renderer.drawImage(picture, Rect(0, 0, 64, 48), turned, {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
        EXPECT_EQ(render::sampleTableBytes(), before) << "a changed picture drops its table until it is drawn again";
        renderer.drawImage(picture, Rect(0, 0, 64, 48), turned, {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
    }
    EXPECT_EQ(render::sampleTableBytes(), before);
}

TEST(RendererPaths, SampleTablesOfPicturesNoLongerDrawnAreGivenBack)
{
    // A picture drawn in every frame keeps its table; one left undrawn for a second of frames
    // (hidden, taken off) gives it back, and earns it again by being drawn.
    if (vectorPaths().empty()) GTEST_SKIP() << "no vector sampler on this processor";
    std::mt19937 rng(4);
    Image shown = randomPicture(rng, 64, 48), hidden = randomPicture(rng, 32, 40);
    Image target(80, 80);
    Renderer renderer(target);
    const AffineTransform turned = AffineTransform::translation(40, 40) * AffineTransform{0.8f, 0.6f, -0.6f, 0.8f, 0, 0} *
                                   AffineTransform::translation(-32, -24);
    auto draw = [&](const Image& picture) {
        renderer.drawImage(picture, Rect(0, 0, float(picture.width()), float(picture.height())), turned,
                           {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
    };
    const size_t before = render::sampleTableBytes();
    const size_t shownTable = size_t(66) * 49 * 8, hiddenTable = size_t(34) * 41 * 8;
    for (int i = 0; i < 2; ++i) draw(shown), draw(hidden);
    ASSERT_EQ(render::sampleTableBytes(), before + shownTable + hiddenTable);
    for (uint64_t frame = 0; frame < render::kSampleTableIdleFrames; ++frame) {
        draw(shown);
        releaseIdleSampleTables();
    }
    EXPECT_EQ(render::sampleTableBytes(), before + shownTable + hiddenTable) << "not idle long enough yet";
    draw(shown);
    releaseIdleSampleTables();
    EXPECT_EQ(render::sampleTableBytes(), before + shownTable) << "the picture not drawn gave its table back";
    draw(hidden);
    EXPECT_EQ(render::sampleTableBytes(), before + shownTable + hiddenTable) << "drawn again, it has one again";
    const Image reference = [&] {
        Image plain(80, 80);
        Renderer scalar(plain);
        engine::processSwitches().sampleTables = false;
        scalar.drawImage(hidden, Rect(0, 0, 32, 40), turned, {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
        engine::processSwitches().sampleTables = true;
        return plain;
    }();
    Image again(80, 80);
    Renderer withTable(again);
    withTable.drawImage(hidden, Rect(0, 0, 32, 40), turned, {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
    EXPECT_EQ(differingPixels(again, reference), 0) << "the table made again draws the same picture";

    // A large picture drawn now and then (into a photo, say) never earns one; drawn often, it does.
    Image canvas(512, 512);
    canvas.fill(90, 40, 10, 200);
    const size_t withoutCanvas = render::sampleTableBytes();
    const AffineTransform shrunk = AffineTransform::scaling(0.1f, 0.12f);
    for (int time = 0; time < 8; ++time) {
        renderer.drawImage(canvas, Rect(0, 0, 512, 512), shrunk, {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
        for (uint64_t frame = 0; frame <= render::kSampleTableIdleFrames; ++frame) releaseIdleSampleTables();
    }
    EXPECT_EQ(render::sampleTableBytes(), withoutCanvas - shownTable - hiddenTable) << "the others idled out too";
    for (int i = 0; i < 5; ++i)
        renderer.drawImage(canvas, Rect(0, 0, 512, 512), shrunk, {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
    EXPECT_EQ(render::sampleTableBytes(), withoutCanvas - shownTable - hiddenTable + size_t(514) * 513 * 8);
}

TEST(RendererPaths, CapturesUseSampleTablesButEarnNone)
{
    // A picture drawn into captures (photos, pictures to share), however often and close
    // together, earns no table, and those draws do not count towards one either; drawn twice in
    // the frame it has one, which a capture then reads, with the same pixels as without. Quads
    // and triangles alike.
    if (vectorPaths().empty()) GTEST_SKIP() << "no vector sampler on this processor";
    std::mt19937 rng(21);
    const Image picture = randomPicture(rng, 64, 48);
    const AffineTransform turned = AffineTransform::translation(40, 40) * AffineTransform{0.8f, 0.6f, -0.6f, 0.8f, 0, 0} *
                                   AffineTransform::translation(-32, -24);
    const float texels[] = {0, 0, 64, 0, 64, 48, 0, 48};
    float positions[8];
    for (int k = 0; k < 4; ++k) {
        const Vec2 p = turned.apply({texels[2 * k], texels[2 * k + 1]});
        positions[2 * k] = p.x, positions[2 * k + 1] = p.y;
    }
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    const Color4B white{255, 255, 255, 255};
    for (bool triangles : {false, true}) {
        SCOPED_TRACE(triangles ? "triangles" : "quads");
        const Image shown = picture.clone();  // pixels of its own, so no table from before
        auto draw = [&](Renderer& renderer) {
            if (triangles)
                renderer.drawTriangles(shown, Rect(0, 0, 64, 48), positions, texels, 4, indices, 6, white,
                                       BlendFunc::premultipliedAlpha());
            else
                renderer.drawImage(shown, Rect(0, 0, 64, 48), turned, white, BlendFunc::premultipliedAlpha());
        };
        const size_t before = render::sampleTableBytes();
        Image photo(80, 80);
        Renderer capture(photo);
        capture.setCapture(true);
        for (int i = 0; i < 4; ++i) draw(capture);
        EXPECT_EQ(render::sampleTableBytes(), before) << "captures earn no table";
        Image frame(80, 80);
        Renderer screen(frame);
        draw(screen);
        EXPECT_EQ(render::sampleTableBytes(), before) << "the captures' draws did not count";
        draw(screen);
        ASSERT_NE(render::existingSampleTable(shown), nullptr);
        EXPECT_EQ(render::sampleTableBytes(), before + size_t(66) * 49 * 8);

        Image withTable(80, 80);
        Renderer second(withTable);
        second.setCapture(true);
        draw(second);
        engine::processSwitches().sampleTables = false;
        Image plain(80, 80);
        Renderer reference(plain);
        draw(reference);
        engine::processSwitches().sampleTables = true;
        EXPECT_EQ(differingPixels(second.target(), reference.target()), 0) << "the table read by a capture draws the same pixels";
    }
}

TEST(RendererPaths, LargePicturesGetATableOnlyOnceItPaysOff)
{
    // A 512 x 512 canvas needs four draws of the same pixels after the first, so a canvas that is
    // painted between draws, or every few draws, never makes one.
    if (vectorPaths().empty()) GTEST_SKIP() << "no vector sampler on this processor";
    const size_t before = render::sampleTableBytes();
    Image canvas(512, 512);
    canvas.fill(90, 40, 10, 200);
    Image target(64, 64);
    Renderer renderer(target);
    const AffineTransform shrunk = AffineTransform::scaling(0.1f, 0.12f);
    auto draw = [&] {
        renderer.drawImage(canvas, Rect(0, 0, 512, 512), shrunk, {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
    };
    for (int i = 0; i < 4; ++i) draw();
    EXPECT_EQ(render::sampleTableBytes(), before);
    canvas.fill(90, 40, 10, 201);
    for (int i = 0; i < 4; ++i) draw();
    EXPECT_EQ(render::sampleTableBytes(), before) << "a change starts the count again";
    draw();
    EXPECT_GT(render::sampleTableBytes(), before);
}

TEST(RendererPaths, RowsFoundFourAtATimeMatchTheScalarReference)
{
    // The fused path finds rows four at a time in vectors and leaves the clamp of edge crossings out
    // when a draw's crossings stay far inside it. Sprites turned by nothing, a quarter or a half
    // turn (a coordinate constant along a row) or by a hair (crossings far outside the target, where
    // the clamp matters), mirrored, cut by the target's edges, from 1 row to more than a batch of
    // rows, with and without a sample table.
    if (vectorPaths().empty()) GTEST_SKIP() << "no vector path on this processor";
    std::mt19937 rng(13);
    const Image blob = blobPicture(rng, 40, 40, 19);
    const Image tall = blobPicture(rng, 30, 150, 14);
    const float turns[] = {0.0f, 1e-9f, 2e-7f, 1e-5f, 1.5707964f, 3.1415927f, -1e-8f, 0.7f, 2.5f};
    const Vec2 places[] = {{60, 70}, {-8, 20}, {115, 3}, {40, -12}, {100, 135}};
    for (const Image* picture : {&blob, &tall}) {
        std::vector<Draw> draws;
        for (float turn : turns)
            for (const Vec2& at : places)
                for (float scale : {0.05f, 1.0f, 1.3f})
                    for (float flip : {1.0f, -1.0f}) {
                        const float w = float(picture->width()), h = float(picture->height());
                        const float c = std::cos(turn) * scale, s = std::sin(turn) * scale;
                        draws.push_back({Rect(0, 0, w, h),
                                         AffineTransform::translation(at.x, at.y) * AffineTransform{c * flip, s, -s, c, 0, 0} *
                                             AffineTransform::translation(-w * 0.5f, -h * 0.5f),
                                         {255, 255, 255, 255}, BlendFunc::premultipliedAlpha(), ColorMask::all()});
                    }
        for (bool tables : {true, false}) {
            engine::processSwitches().sampleTables = tables;
            const Image reference = drawAll(*picture, draws, Path::Scalar, 123, 141);
            for (Path path : vectorPaths())
                EXPECT_EQ(differingPixels(drawAll(*picture, draws, path, 123, 141), reference), 0)
                    << picture->width() << " x " << picture->height() << (tables ? " with" : " without")
                    << " a sample table, " << nameOf(path);
            engine::processSwitches().sampleTables = true;
        }
    }
}

TEST(RendererPaths, BlitRowsMatchThePortableLoop)
{
    // Premultiplied sources with clear and opaque runs (the vector bodies skip clear groups), rows of
    // every length around the four- and eight-pixel groups, both blends, and modulate colours from
    // none to all.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    auto pixel = [&](int alpha) {
        uint32_t p = uint32_t(alpha) << 24;
        for (int shift = 0; shift < 24; shift += 8) p |= uint32_t(byte(rng) * alpha / 255) << shift;
        return p;
    };
    for (uint32_t modulate : {0xffffffffu, 0u, 0x80ff4020u, 0x337f10c0u})
        for (bool additive : {false, true})
            for (int n = 0; n <= 21; ++n) {
                std::vector<uint32_t> src(static_cast<size_t>(n)), dst(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    const int run = (i / 4 + n) % 3;
                    src[size_t(i)] = run == 0 ? 0u : pixel(run == 1 ? 255 : byte(rng));
                    dst[size_t(i)] = pixel(byte(rng));
                }
                std::vector<uint32_t> vector = dst, portable = dst;
                render::blitRow(src.data(), vector.data(), n, modulate, additive, true);
                render::blitRow(src.data(), portable.data(), n, modulate, additive, false);
                EXPECT_EQ(vector, portable) << std::hex << modulate << " additive " << additive << " n " << n;
            }
}
