// The CPU renderer against pixman and cairo on the same work, in the same run: a typical game
// frame, full-screen compositing, brush dabs into a canvas, and PNG save and load.
//
// Every peer gets the same pictures, transforms, filter (bilinear) and operator, composited the way
// a user of that library would write it. Figures are only meaningful from an optimised build.
#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/worker_pool.h"
#include "standard_frame.h"
#include "vector_paths.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace engine;
using namespace standard_frame;

namespace {

// The kernels the engine's benchmarks run, chosen by their last argument: 0 the fastest the processor
// has (AVX2 where it is there), 1 AVX2 switched off (the 128-bit form, as phones, browsers and
// older x86 run), 2 the portable loops alone. Restores the fastest when the benchmark ends.
class KernelPath {
public:
    explicit KernelPath(const benchmark::State& state, int argument = 0)
    {
        const int64_t path = state.range(argument);
        render::allowAvx2(path == 0);
        render::allow128(path != 2);
    }
    ~KernelPath()
    {
        render::allowAvx2(true);
        render::allow128(true);
    }
    KernelPath(const KernelPath&) = delete;
    KernelPath& operator=(const KernelPath&) = delete;
};

// Runs `body` for a while before a benchmark measures it: the first benchmark of a process would
// otherwise measure a cold start (pages of new pictures faulted in, caches and sample tables empty,
// the clock not yet up), about 1.6 times its steady time.
template <class F>
void warmUp(F&& body)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    do body();
    while (std::chrono::steady_clock::now() < end);
}

// ---------------------------------------------------------------------------------------------
// Peers' images over our pixels. Pixman reads them as its native a8r8g8b8 (red and blue swap
// places, which changes no cost and lets pixman use its fastest paths); cairo gets copies.

pixman_image_t* wrapPixman(const Image& image)
{
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width(), image.height(),
                                    reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(image.data())), image.width() * 4);
}

// Target pixels back to source pixels, in pixman's fixed point.
pixman_transform_t toPixman(const AffineTransform& toTarget)
{
    AffineTransform inv = toTarget.inverse();
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(inv.a);
    t.matrix[0][1] = pixman_double_to_fixed(inv.c);
    t.matrix[0][2] = pixman_double_to_fixed(inv.tx);
    t.matrix[1][0] = pixman_double_to_fixed(inv.b);
    t.matrix[1][1] = pixman_double_to_fixed(inv.d);
    t.matrix[1][2] = pixman_double_to_fixed(inv.ty);
    return t;
}

// Cairo's own pixel format (BGRA in memory); channel order does not change the cost.
cairo_surface_t* cairoCopy(const Image& image)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width(), image.height());
    cairo_surface_flush(s);
    unsigned char* out = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.height(); ++y) std::copy_n(image.pixel(0, y), image.width() * 4, out + y * stride);
    cairo_surface_mark_dirty(s);
    return s;
}

// ---------------------------------------------------------------------------------------------
// One frame: background, 200 turned and scaled translucent sprites, 1,500 small ones of one picture

void BM_Frame_Engine(benchmark::State& state)
{
    const KernelPath path(state);
    const Content& c = content();
    Image target(kWidth, kHeight);
    Renderer renderer(target);
    auto draw = [&] {
        for (const Draw& d : c.frame)
            renderer.drawImage(*d.image, Rect(0, 0, float(d.image->width()), float(d.image->height())), d.toTarget,
                               {d.opacity, d.opacity, d.opacity, d.opacity}, BlendFunc::premultipliedAlpha());
        benchmark::DoNotOptimize(target.data());
    };
    warmUp(draw);
    for (auto _ : state) draw();
    state.counters["checksum"] = frameChecksum(0, c.frame.size());
}
BENCHMARK(BM_Frame_Engine)->ArgName("path")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The frame's three layers on their own (0: background, 1: the 200 large sprites, 2: the 1,500
// small ones), to see where a change in the frame's time comes from; the second argument is the
// kernel path (`KernelPath`).
void BM_FrameLayer_Engine(benchmark::State& state)
{
    const KernelPath path(state, 1);
    const Content& c = content();
    const size_t begin[] = {0, 1, 201}, end[] = {1, 201, c.frame.size()};
    const auto layer = size_t(state.range(0));
    Image target(kWidth, kHeight);
    Renderer renderer(target);
    auto draw = [&] {
        for (size_t i = begin[layer]; i < end[layer]; ++i) {
            const Draw& d = c.frame[i];
            renderer.drawImage(*d.image, Rect(0, 0, float(d.image->width()), float(d.image->height())), d.toTarget,
                               {d.opacity, d.opacity, d.opacity, d.opacity}, BlendFunc::premultipliedAlpha());
        }
        benchmark::DoNotOptimize(target.data());
    };
    warmUp(draw);
    for (auto _ : state) draw();
    state.counters["checksum"] = frameChecksum(begin[layer], end[layer]);
}
BENCHMARK(BM_FrameLayer_Engine)->ArgNames({"layer", "path"})->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// The sampling and blending kernel at its steady state: one full-screen, half-transparent picture
// turned by 3 degrees and scaled by 1.1 over the target, so nearly every row is a long row of the
// fused path (0: unmodulated, 1: with an opacity; then the kernel path). Divide by the 98,304
// groups of 8 pixels and multiply by the clock for cycles per 8 pixels.
void BM_SampledOver_Engine(benchmark::State& state)
{
    const KernelPath path(state, 1);
    const Content& c = content();
    const uint8_t opacity = state.range(0) ? 200 : 255;
    Image target(kWidth, kHeight);
    Renderer renderer(target);
    const AffineTransform toTarget = placed(kWidth * 0.5f, kHeight * 0.5f, 3, 1.1f, kWidth, kHeight);
    auto draw = [&] {
        renderer.drawImage(c.glass, Rect(0, 0, kWidth, kHeight), toTarget, {opacity, opacity, opacity, opacity},
                           BlendFunc::premultipliedAlpha());
        benchmark::DoNotOptimize(target.data());
    };
    warmUp(draw);
    for (auto _ : state) draw();
}
BENCHMARK(BM_SampledOver_Engine)->ArgNames({"opacity", "path"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The frame drawn at `scale` pixels per unit of the 768 x 1024 frame.
void framePixman(benchmark::State& state, int scale)
{
    const Content& c = content();
    const int width = kWidth * scale, height = kHeight * scale;
    const AffineTransform scaled = AffineTransform::scaling(float(scale), float(scale));
    Image target(width, height);
    pixman_image_t* dst = wrapPixman(target);
    pixman_image_t* sources[3] = {wrapPixman(c.background), wrapPixman(c.large), wrapPixman(c.small)};
    for (pixman_image_t* s : sources) pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    auto sourceOf = [&](const Image* image) {
        return image == &c.background ? sources[0] : image == &c.large ? sources[1] : sources[2];
    };
    pixman_color_t white{0xffff, 0xffff, 0xffff, 0xffff};
    auto draw = [&] {
        for (const Draw& d : c.frame) {
            pixman_image_t* src = sourceOf(d.image);
            const AffineTransform toTarget = scaled * d.toTarget;
            Rect box = toTarget.applyToRect(Rect(0, 0, float(d.image->width()), float(d.image->height())));
            int x0 = std::max(0, int(std::floor(box.getMinX()))), y0 = std::max(0, int(std::floor(box.getMinY())));
            int x1 = std::min(width, int(std::ceil(box.getMaxX()))), y1 = std::min(kHeight, int(std::ceil(box.getMaxY())));
            if (x1 <= x0 || y1 <= y0) continue;
            pixman_transform_t t = toPixman(toTarget);
            pixman_image_set_transform(src, &t);
            pixman_image_t* mask = nullptr;
            if (d.opacity != 255) {
                white.alpha = uint16_t(d.opacity * 257);
                mask = pixman_image_create_solid_fill(&white);
            }
            pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, x0, y0, 0, 0, x0, y0, x1 - x0, y1 - y0);
            if (mask) pixman_image_unref(mask);
        }
        benchmark::DoNotOptimize(target.data());
    };
    warmUp(draw);
    for (auto _ : state) draw();
    for (pixman_image_t* s : sources) pixman_image_unref(s);
    pixman_image_unref(dst);
}
void BM_Frame_Pixman(benchmark::State& state) { framePixman(state, 1); }
BENCHMARK(BM_Frame_Pixman)->Unit(benchmark::kMillisecond);

// The frame at twice the size (1536 x 2048, each draw scaled by 2), drawn in bands on a pool of
// 1, 2 or 4 threads (the argument), against pixman on the same list at that size.
void BM_FrameScale2_Engine(benchmark::State& state)
{
    const Content& c = content();
    const AffineTransform scaled = AffineTransform::scaling(2, 2);
    Image target(kWidth * 2, kHeight * 2);
    WorkerPool pool(int(state.range(0)));
    auto draw = [&] {
        Renderer renderer(target, &pool);
        for (const Draw& d : c.frame)
            renderer.drawImage(*d.image, Rect(0, 0, float(d.image->width()), float(d.image->height())),
                               scaled * d.toTarget, {d.opacity, d.opacity, d.opacity, d.opacity},
                               BlendFunc::premultipliedAlpha());
        renderer.finish();
        benchmark::DoNotOptimize(target.data());
    };
    warmUp(draw);
    for (auto _ : state) draw();
}
BENCHMARK(BM_FrameScale2_Engine)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameScale2_Pixman(benchmark::State& state) { framePixman(state, 2); }
BENCHMARK(BM_FrameScale2_Pixman)->Unit(benchmark::kMillisecond);

void BM_Frame_Cairo(benchmark::State& state)
{
    const Content& c = content();
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* sources[3] = {cairoCopy(c.background), cairoCopy(c.large), cairoCopy(c.small)};
    auto sourceOf = [&](const Image* image) {
        return image == &c.background ? sources[0] : image == &c.large ? sources[1] : sources[2];
    };
    cairo_t* cr = cairo_create(target);
    auto draw = [&] {
        for (const Draw& d : c.frame) {
            cairo_save(cr);
            const AffineTransform& m = d.toTarget;
            cairo_matrix_t matrix{m.a, m.b, m.c, m.d, m.tx, m.ty};
            cairo_transform(cr, &matrix);
            cairo_set_source_surface(cr, sourceOf(d.image), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_paint_with_alpha(cr, d.opacity / 255.0);
            cairo_restore(cr);
        }
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    };
    warmUp(draw);
    for (auto _ : state) draw();
    cairo_destroy(cr);
    for (cairo_surface_t* s : sources) cairo_surface_destroy(s);
    cairo_surface_destroy(target);
}
BENCHMARK(BM_Frame_Cairo)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Full-screen, untransformed: OVER, and the erase (zero, one minus source alpha = OUT_REVERSE)

void fullScreenEngine(benchmark::State& state, BlendFunc blend)
{
    const Content& c = content();
    Image target(kWidth, kHeight);
    Renderer renderer(target);
    auto draw = [&] {
        renderer.drawImage(c.glass, Rect(0, 0, kWidth, kHeight), AffineTransform::identity(), {255, 255, 255, 255}, blend);
        benchmark::DoNotOptimize(target.data());
    };
    warmUp(draw);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy_n(c.background.data(), c.background.byteSize(), target.data());
        state.ResumeTiming();
        draw();
    }
}

void fullScreenPixman(benchmark::State& state, pixman_op_t op)
{
    const Content& c = content();
    Image target(kWidth, kHeight);
    pixman_image_t* dst = wrapPixman(target);
    pixman_image_t* src = wrapPixman(c.glass);
    auto draw = [&] {
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(target.data());
    };
    warmUp(draw);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy_n(c.background.data(), c.background.byteSize(), target.data());
        state.ResumeTiming();
        draw();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

void BM_FullScreenOver_Engine(benchmark::State& state) { fullScreenEngine(state, BlendFunc::premultipliedAlpha()); }
void BM_FullScreenOver_Pixman(benchmark::State& state) { fullScreenPixman(state, PIXMAN_OP_OVER); }
void BM_FullScreenErase_Engine(benchmark::State& state) { fullScreenEngine(state, BlendFunc::erase()); }
void BM_FullScreenErase_Pixman(benchmark::State& state) { fullScreenPixman(state, PIXMAN_OP_OUT_REVERSE); }
BENCHMARK(BM_FullScreenOver_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullScreenOver_Pixman)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullScreenErase_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullScreenErase_Pixman)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// 500 turned 32 x 32 brush dabs into a 768 x 1024 canvas with colour writes limited to alpha

void brushDabs(benchmark::State& state, BlendFunc blend)
{
    const Content& c = content();
    Image canvas(kWidth, kHeight);
    canvas.fill(200, 40, 40, 255);
    Renderer renderer(canvas);
    renderer.setColorMask(ColorMask::alphaOnly());
    g_seed = 777;
    std::vector<AffineTransform> dabs;
    float x = 300, y = 400;
    for (int i = 0; i < 500; ++i) {
        // A stroke: one dab per unit of finger movement, as the painting tools draw.
        x += uniform(-1, 1.2f), y += uniform(-1, 1.2f);
        dabs.push_back(placed(x, y, float(nextRandom() % 360), 1.0f, 32, 32));
    }
    auto draw = [&] {
        for (const AffineTransform& t : dabs)
            renderer.drawImage(c.brush, Rect(0, 0, 32, 32), t, {255, 255, 255, 255}, blend);
        benchmark::DoNotOptimize(canvas.data());
    };
    warmUp(draw);
    for (auto _ : state) draw();
}

void BM_BrushDabsAlphaOnly_Engine(benchmark::State& state)
{
    brushDabs(state, {BlendFactor::Zero, BlendFactor::OneMinusDstAlpha});
}
void BM_BrushDabsAlphaOnlyErase_Engine(benchmark::State& state) { brushDabs(state, BlendFunc::erase()); }
BENCHMARK(BM_BrushDabsAlphaOnly_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrushDabsAlphaOnlyErase_Engine)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// PNG: save a drawn 768 x 1024 RGBA picture and load it back; libpng at its defaults as the peer

const Image& drawnPicture()
{
    static Image picture = [] {
        const Content& c = content();
        Image target(kWidth, kHeight);
        Renderer renderer(target);
        // A capture with transparency around the drawn content, as the makeup pictures are.
        for (size_t i = 1; i < c.frame.size(); ++i) {
            const Draw& d = c.frame[i];
            renderer.drawImage(*d.image, Rect(0, 0, float(d.image->width()), float(d.image->height())), d.toTarget,
                               {d.opacity, d.opacity, d.opacity, d.opacity}, BlendFunc::premultipliedAlpha());
        }
        renderer.drawImage(c.background, Rect(0, 0, kWidth, kHeight),
                           AffineTransform::translation(100, 200) * AffineTransform::scaling(0.5f, 0.5f),
                           {255, 255, 255, 255}, BlendFunc::premultipliedAlpha());
        return target;
    }();
    return picture;
}

// The picture un-premultiplied, as libpng's own writer takes it.
std::vector<uint8_t> straightRgba(const Image& image)
{
    std::vector<uint8_t> out(image.byteSize());
    for (size_t i = 0; i < out.size(); i += 4) {
        const uint8_t* p = image.data() + i;
        uint32_t a = p[3];
        for (int c = 0; c < 3; ++c) out[i + c] = a ? uint8_t(std::min(255u, (p[c] * 255u + a / 2) / a)) : 0;
        out[i + 3] = uint8_t(a);
    }
    return out;
}

std::vector<uint8_t> libpngDefault(const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) png_write_row(png, rgba.data() + size_t(y) * kWidth * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

void BM_PngSave_Engine(benchmark::State& state)
{
    const Image& picture = drawnPicture();
    FileUtils files;
    std::string folder = (std::filesystem::temp_directory_path() / "moonpetal_render_bench").string();
    files.setWritablePath(folder);
    FileUtils::setCurrent(&files);
    size_t size = 0;
    for (auto _ : state) {
        picture.saveToFile(files.getWritablePath() + "picture.png", true);
        size = std::filesystem::file_size(files.getWritablePath() + "picture.png");
    }
    state.counters["bytes"] = double(size);
    state.counters["ratio_to_libpng_default"] = double(size) / double(libpngDefault(straightRgba(picture)).size());
    FileUtils::setCurrent(nullptr);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PngSave_Engine)->Unit(benchmark::kMillisecond);

// The same picture encoded in memory: the save above minus the file write, its fsync and rename.
void BM_PngEncode_Engine(benchmark::State& state)
{
    const Image& picture = drawnPicture();
    size_t size = 0;
    for (auto _ : state) size = picture.encodePng(true).size();
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PngEncode_Engine)->Unit(benchmark::kMillisecond);

void BM_PngEncodeDefault_Libpng(benchmark::State& state)
{
    std::vector<uint8_t> rgba = straightRgba(drawnPicture());
    size_t size = 0;
    for (auto _ : state) size = libpngDefault(rgba).size();
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PngEncodeDefault_Libpng)->Unit(benchmark::kMillisecond);

void BM_PngLoad_Engine(benchmark::State& state)
{
    std::vector<uint8_t> bytes = drawnPicture().encodePng(true);
    for (auto _ : state) {
        std::optional<Image> image = Image::loadPngFromMemory(bytes);
        benchmark::DoNotOptimize(image->data());
    }
}
BENCHMARK(BM_PngLoad_Engine)->Unit(benchmark::kMillisecond);

void BM_PngLoad_Libpng(benchmark::State& state)
{
    std::vector<uint8_t> bytes = drawnPicture().encodePng(true);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_PngLoad_Libpng)->Unit(benchmark::kMillisecond);

}  // namespace
