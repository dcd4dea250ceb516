// Frame times that run the same way natively and in a browser (no benchmark library): the render
// benchmark's standard frame, a whole flower-bath frame with 1,500 foam blobs on screen and the
// home screen's frame, each warmed up and then timed over many frames, printed one line each (the
// standard frame's with the pixels' checksum).
//
//   frame_times [--paths] [--rounds N] [standard|bath-foam|home...]
//                              natively; --paths also times the 128-bit and the portable kernels;
//                              named frames only, if any are named; N rounds of it all (the best
//                              of several is the figure to take on a shared machine); each line
//                              gives the mean and its single frames' quickest and median
//   (the web build runs it as frame_times.js in bench.html, with the page address's query
//   words as these arguments: bench/?--rounds&3&standard)
#include "bath_rig.h"
#include "level_rig.h"
#include "menus/main_screen.h"
#include "standard_frame.h"
#include "vector_paths.h"

#include "engine/image.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds a call of `body` takes: warmed up for half a second, then timed over at least a
// second and at least 20 calls. The mean is the figure; the quickest and the median single call
// say how much of it a busy machine added (on a shared machine the mean of a round can double,
// while the fastest call moves far less).
struct Timing {
    double mean, quickest, median;
};

template <class F>
Timing millisecondsPer(F&& body)
{
    auto end = Clock::now() + std::chrono::milliseconds(500);
    do body();
    while (Clock::now() < end);
    std::vector<double> calls;
    const auto start = Clock::now();
    end = start + std::chrono::seconds(1);
    auto last = start;
    do {
        body();
        const auto now = Clock::now();
        calls.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    } while (last < end || calls.size() < 20);
    const double mean = std::chrono::duration<double, std::milli>(last - start).count() / double(calls.size());
    std::sort(calls.begin(), calls.end());
    return {mean, calls.front(), calls[calls.size() / 2]};
}

// A timing as the lines show it: "16.47 ms (single frames: min 12.60, median 14.02)".
std::string describe(const Timing& t)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.2f ms (single frames: min %.2f, median %.2f)", t.mean, t.quickest, t.median);
    return text;
}

void standardFrame(const char* path)
{
    using namespace standard_frame;
    const Content& c = content();
    Image target(kWidth, kHeight);
    Renderer renderer(target);
    const Timing ms = millisecondsPer([&] {
        for (const Draw& d : c.frame)
            renderer.drawImage(*d.image, Rect(0, 0, float(d.image->width()), float(d.image->height())), d.toTarget,
                               {d.opacity, d.opacity, d.opacity, d.opacity}, BlendFunc::premultipliedAlpha());
    });
    std::printf("frame standard %s: %s (checksum %06x)\n", path, describe(ms).c_str(),
                unsigned(frameChecksum(0, c.frame.size())));
}

void bathFrame(const char* resources, const char* path)
{
    BathRig rig(resources);
    rig.turnPages(2);
    rig.paintFoam(1500);
    engine::Image target(768, 1024);
    rig.director().setRenderTarget(&target);
    const Timing ms = millisecondsPer([&] { rig.director().runFrame(engine::kFixedFrameStep); });
    rig.director().setRenderTarget(nullptr);
    std::printf("frame bath-foam %s: %s (%d blobs)\n", path, describe(ms).c_str(), rig.bath->foamBlobsOnScreen());
}

void homeFrame(const char* resources, const char* path)
{
    LevelRig rig(resources);
    rig.enter<Main_Screen>(0);
    rig.frames(200);  // past the opening animations
    engine::Image target(768, 1024);
    rig.director().setRenderTarget(&target);
    const Timing ms = millisecondsPer([&] { rig.director().runFrame(engine::kFixedFrameStep); });
    rig.director().setRenderTarget(nullptr);
    std::printf("frame home %s: %s\n", path, describe(ms).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef __EMSCRIPTEN__
    const char* resources = "/resources";
#else
    const char* resources = MOONPETAL_RESOURCES;
#endif
    // Options: --paths, and the names of frames to time (all when none is named).
    bool paths = false;
    int rounds = 1;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--paths") == 0)
            paths = true;
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            only.push_back(argv[i]);
    }
    auto wanted = [&](const char* name) { return only.empty() || std::find(only.begin(), only.end(), name) != only.end(); };
    auto timeAll = [&](const char* path) {
        if (wanted("standard")) standardFrame(path);
        if (wanted("bath-foam")) bathFrame(resources, path);
        if (wanted("home")) homeFrame(resources, path);
    };
    std::printf("frame times: 128-bit kernels %s\n", engine::render::vector128Name());
    for (int round = 0; round < rounds; ++round) {
        engine::render::allowAvx2(true);
        engine::render::allow128(true);
        timeAll("fastest");
        if (paths) {
            engine::render::allowAvx2(false);
            timeAll("128-bit");
            engine::render::allow128(false);
            timeAll("portable");
        }
    }
    std::printf("frame times done\n");
    return 0;
}
