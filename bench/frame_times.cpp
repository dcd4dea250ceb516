// Frame times that run the same way natively and in a browser (no benchmark library): the render
// benchmark's standard frame and a whole flower-bath frame with 1,500 foam blobs on screen, each
// warmed up and then timed over many frames, printed one line each with the pixels' checksum.
//
//   frame_times [--paths]      natively; --paths also times the 128-bit and the portable kernels
//   (the web build runs it as frame_times.js in bench.html)
#include "bath_rig.h"
#include "standard_frame.h"
#include "vector_paths.h"

#include "engine/image.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds a call of `body` takes: warmed up for half a second, then the mean over at least a
// second and at least 20 calls.
template <class F>
double millisecondsPer(F&& body)
{
    auto end = Clock::now() + std::chrono::milliseconds(500);
    do body();
    while (Clock::now() < end);
    int calls = 0;
    const auto start = Clock::now();
    end = start + std::chrono::seconds(1);
    do {
        body();
        ++calls;
    } while (Clock::now() < end || calls < 20);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / calls;
}

void standardFrame(const char* path)
{
    using namespace standard_frame;
    const Content& c = content();
    Image target(kWidth, kHeight);
    Renderer renderer(target);
    const double ms = millisecondsPer([&] {
        for (const Draw& d : c.frame)
            renderer.drawImage(*d.image, Rect(0, 0, float(d.image->width()), float(d.image->height())), d.toTarget,
                               {d.opacity, d.opacity, d.opacity, d.opacity}, BlendFunc::premultipliedAlpha());
    });
    std::printf("frame standard %s: %.2f ms (checksum %06x)\n", path, ms, unsigned(frameChecksum(0, c.frame.size())));
}

void bathFrame(const char* resources, const char* path)
{
    BathRig rig(resources);
    rig.turnPages(2);
    rig.paintFoam(1500);
    engine::Image target(768, 1024);
    rig.director().setRenderTarget(&target);
    const double ms = millisecondsPer([&] { rig.director().runFrame(engine::kFixedFrameStep); });
    rig.director().setRenderTarget(nullptr);
    std::printf("frame bath-foam %s: %.2f ms (%d blobs)\n", path, ms, rig.bath->foamBlobsOnScreen());
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef __EMSCRIPTEN__
    const char* resources = "/resources";
#else
    const char* resources = MOONPETAL_RESOURCES;
#endif
    const bool paths = argc > 1 && std::strcmp(argv[1], "--paths") == 0;
    std::printf("frame times: 128-bit kernels %s\n", engine::render::vector128Name());
    standardFrame("fastest");
    bathFrame(resources, "fastest");
    if (paths) {
        engine::render::allowAvx2(false);
        standardFrame("128-bit");
        bathFrame(resources, "128-bit");
        engine::render::allow128(false);
        standardFrame("portable");
        bathFrame(resources, "portable");
    }
    std::printf("frame times done\n");
    return 0;
}
