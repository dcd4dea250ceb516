// The device's presenter on a real OpenGL ES 2 context: Mesa's, through EGL with no window. The
// presenter draws into a framebuffer object of the surface's size (the device's own framebuffer
// behaves alike), the pixels are read back and compared with the software frame it was given.
#include "gles_presenter.h"

#include "app/app_entry.h"
#include "app/globals.h"

#include "engine/context.h"
#include "engine/director.h"
#include "engine/scene.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using android_host::GlesPresenter;
using android_host::PixelRect;
using android_host::PixelSize;

// An OpenGL ES 2 context current on this thread, drawing into a texture of the surface's size.
class GlSurface {
public:
    GlSurface(int width, int height) : m_width(width), m_height(height)
    {
        auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        m_display = platformDisplay ? platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr)) return;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(m_display, configAttributes, &config, 1, &count) || count < 1) return;
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttributes);
        if (m_context == EGL_NO_CONTEXT || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) return;
        // OpenGL ES 2's rules for the colour attachment: a texture of RGBA bytes.
        glGenTextures(1, &m_colour);
        glBindTexture(GL_TEXTURE_2D, m_colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
        m_ready = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~GlSurface()
    {
        if (m_display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
    }
    GlSurface(const GlSurface&) = delete;
    GlSurface& operator=(const GlSurface&) = delete;

    bool ready() const { return m_ready; }

    // The pixels, rows from the top, 4 bytes r, g, b, a each.
    std::vector<uint8_t> read() const
    {
        std::vector<uint8_t> bottomUp(size_t(m_width) * m_height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        std::vector<uint8_t> pixels(bottomUp.size());
        const size_t row = size_t(m_width) * 4;
        for (int y = 0; y < m_height; ++y)
            std::copy_n(bottomUp.data() + size_t(m_height - 1 - y) * row, row, pixels.data() + size_t(y) * row);
        return pixels;
    }

private:
    int m_width, m_height;
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    GLuint m_colour = 0, m_framebuffer = 0;
    bool m_ready = false;
};

// Bilinear sample of a frame at a point in its pixel space (pixel centres at + 0.5), edges clamped.
std::array<float, 4> sample(const engine::Image& frame, float x, float y)
{
    const float fx = std::clamp(x - 0.5f, 0.0f, float(frame.width() - 1));
    const float fy = std::clamp(y - 0.5f, 0.0f, float(frame.height() - 1));
    const int x0 = int(fx), y0 = int(fy);
    const int x1 = std::min(x0 + 1, frame.width() - 1), y1 = std::min(y0 + 1, frame.height() - 1);
    const float ax = fx - float(x0), ay = fy - float(y0);
    std::array<float, 4> out{};
    for (int c = 0; c < 4; ++c) {
        const float top = frame.pixel(x0, y0)[c] * (1 - ax) + frame.pixel(x1, y0)[c] * ax;
        const float bottom = frame.pixel(x0, y1)[c] * (1 - ax) + frame.pixel(x1, y1)[c] * ax;
        out[size_t(c)] = top * (1 - ay) + bottom * ay;
    }
    return out;
}

struct Comparison {
    int worstFrame = 0;  // largest channel difference inside the letterbox
    int worstBar = 0;    // largest channel difference from opaque black outside it
};

Comparison compare(const std::vector<uint8_t>& surface, int width, int height, const PixelRect& box, const engine::Image& frame)
{
    Comparison result;
    const float sx = float(frame.width()) / float(box.width), sy = float(frame.height()) / float(box.height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* got = surface.data() + (size_t(y) * width + x) * 4;
            const bool inside = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
            if (!inside) {
                for (int c = 0; c < 4; ++c) result.worstBar = std::max(result.worstBar, std::abs(int(got[c]) - (c == 3 ? 255 : 0)));
                continue;
            }
            const auto want = sample(frame, (float(x - box.x) + 0.5f) * sx, (float(y - box.y) + 0.5f) * sy);
            for (int c = 0; c < 4; ++c)
                result.worstFrame = std::max(result.worstFrame, int(std::lround(std::abs(float(got[c]) - want[size_t(c)]))));
        }
    }
    return result;
}

TEST(AndroidLetterbox, TheFrameKeepsItsShapeCentredAndTouchesMapBackThroughIt)
{
    const struct {
        int width, height;
        PixelRect box;
        PixelSize frame;
    } cases[] = {
        {768, 1024, {0, 0, 768, 1024}, {768, 1024}},
        {1080, 2340, {0, 450, 1080, 1440}, {1080, 1440}},    // a phone: bars above and below
        {1600, 2560, {0, 213, 1600, 2133}, {1536, 2048}},    // a tablet: more than the CPU draws
        {2340, 1080, {765, 0, 810, 1080}, {810, 1080}},      // turned: bars left and right
        {1, 1, {0, 0, 1, 1}, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const PixelRect box = android_host::letterboxOf(c.width, c.height);
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(android_host::frameSizeFor(box, android_host::kMaxFramePixels, 4096), c.frame);
    }
    // A small texture limit shrinks the frame to fit it.
    EXPECT_EQ(android_host::frameSizeFor({0, 0, 1536, 2048}, android_host::kMaxFramePixels, 1024), (PixelSize{768, 1024}));
}

class AndroidGles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::mt19937_64 rng(std::random_device{}());
        m_root = std::filesystem::temp_directory_path() / ("moonpetal-gles-" + std::to_string(rng()));
        engine::ContextSettings settings;
        settings.resourcePaths.push_back(MOONPETAL_RESOURCES);
        settings.writablePath = (m_root / "data").string();
        m_context = std::make_unique<engine::Context>(std::move(settings));
    }
    void TearDown() override
    {
        app::resetForRelaunch();
        m_context.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    // What the device library's renderer initialisation does with the presenter and the game.
    void initialise(int width, int height)
    {
        ASSERT_TRUE(m_presenter.initialise(width, height));
        app::rendererInitialised(m_presenter.frameWidth(), m_presenter.frameHeight());
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            engine::Director::current().runFrame(0.25f);
            m_presenter.present(engine::Director::current());
        }
    }

    Comparison shown(const GlSurface& surface, int width, int height)
    {
        return compare(surface.read(), width, height, m_presenter.letterbox(), m_presenter.shownFrame());
    }

    std::filesystem::path m_root;
    std::unique_ptr<engine::Context> m_context;
    GlesPresenter m_presenter;
};

TEST_F(AndroidGles, TheGameIsShownLetterboxedOnEverySurfaceAndAgainAfterTheContextIsLost)
{
    const struct {
        int width, height;
        int tolerance;  // filtering, where the frame is scaled
    } surfaces[] = {{768, 1024, 0}, {1080, 2340, 0}, {1600, 2560, 3}};
    engine::Scene* home = nullptr;
    for (const auto& s : surfaces) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        for (const char* context : {"first", "after the loss"}) {
            SCOPED_TRACE(context);
            // Each surface, and each loss, is a new context: every GL name of the old one is dead.
            GlSurface surface(s.width, s.height);
            ASSERT_TRUE(surface.ready()) << "no OpenGL ES 2 context from EGL (Mesa's libgl1-mesa-dri missing?)";
            initialise(s.width, s.height);
            frames(2);
            if (!home) home = engine::Director::current().getActiveScene();
            EXPECT_EQ(engine::Director::current().getActiveScene(), home) << "the game went on as it was";
            EXPECT_EQ(Which_Level, 0);
            const Comparison result = shown(surface, s.width, s.height);
            EXPECT_LE(result.worstFrame, s.tolerance);
            EXPECT_EQ(result.worstBar, 0);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

            // A touch at the letterbox's centre is the design frame's centre.
            const PixelRect box = m_presenter.letterbox();
            const engine::Vec2 centre = engine::Director::current().convertToGL(
                m_presenter.surfaceToFrame({float(box.x) + box.width / 2.0f, float(box.y) + box.height / 2.0f}));
            EXPECT_NEAR(centre.x, 384.0f, 0.5f);
            EXPECT_NEAR(centre.y, 512.0f, 0.5f);
        }
    }
    EXPECT_EQ(app::dumpGlobals()["My_ScreenSize"], nlohmann::json::array({768, 1024}));
}

TEST_F(AndroidGles, OnlyTheRowsThatChangedAreUploaded)
{
    constexpr int kWidth = 300, kHeight = 400;
    GlSurface surface(kWidth, kHeight);
    ASSERT_TRUE(surface.ready());
    ASSERT_TRUE(m_presenter.initialise(kWidth, kHeight));
    // A pattern with sharp edges in both directions, so a stale row cannot pass.
    auto paint = [](engine::Image& frame, int band0, int band1, uint8_t shade) {
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                uint8_t* p = frame.pixel(x, y);
                const bool inBand = y >= band0 && y < band1;
                p[0] = uint8_t(x * 7 + y), p[1] = uint8_t(y * 3), p[2] = inBand ? shade : uint8_t((x ^ y) & 0xFF), p[3] = 255;
            }
    };
    const struct {
        int band0, band1;
        uint8_t shade;
        int uploaded;
    } steps[] = {
        {0, 0, 0, 400},        // first frame: everything
        {0, 0, 0, 0},          // the same picture again: nothing
        {120, 130, 9, 10},     // ten rows changed
        {120, 130, 9, 0},      // and stayed so
        {200, 205, 9, 85},     // two bands: the rows from the first to the last change
        {0, 400, 200, 400},
    };
    for (const auto& step : steps) {
        paint(m_presenter.frame(), step.band0, step.band1, step.shade);
        m_presenter.presentFrame();
        EXPECT_EQ(m_presenter.uploadedRows(), step.uploaded) << "band " << step.band0 << ".." << step.band1;
        const Comparison result = shown(surface, kWidth, kHeight);
        EXPECT_EQ(result.worstFrame, 0);
        EXPECT_EQ(result.worstBar, 0);
    }
}

}  // namespace
