// The device's picture: the game's software frame shown on the host's OpenGL ES 2.0 surface.
//
// The game draws on the CPU into a frame of the design's 3:4 shape; the presenter keeps that frame
// in one texture and draws it as one quad, letterboxed and centred on a surface of any shape, with
// black bars on the two other sides. The frame has the letterbox's pixel size (a surface with more
// than `kMaxFramePixels` in its letterbox gets a smaller frame, scaled up by the GPU), so the
// director's surface is the frame, and touches on the host's surface are mapped into it through
// the same letterbox by `surfaceToFrame`.
//
// Each frame only the band of rows that changed since the texture's last upload is sent: the
// frames alternate between two buffers and the new one is compared with the one the texture holds
// (a compare reads memory once, an upload copies it and makes the driver convert it). OpenGL ES 2
// cannot upload part of a row's width, so the band spans whole rows.
//
// Use, on the thread that owns the GL context: `initialise` after every creation of the surface or
// its context (the host's renderer initialisation), then `present` once per frame. After a lost
// context the old GL names are dead and are forgotten, not deleted; after a mere size change in the
// same context they are deleted and made again. Nothing of the game is touched by either.
#pragma once

#include "engine/geometry.h"
#include "engine/image.h"

#include <cstdint>

namespace engine {
class Director;
}

namespace android_host {

// A rectangle in surface pixels, origin top left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct PixelSize {
    int width = 0, height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The largest frame the CPU draws (a tablet's letterbox may be larger; the GPU scales it up).
constexpr long kMaxFramePixels = 1536L * 2048L;

// The 3:4 rectangle centred on a surface of width x height (the odd pixel of a bar goes to the
// bottom or right one).
PixelRect letterboxOf(int surfaceWidth, int surfaceHeight);
// The frame's pixel size for a letterbox: its own size, or the largest 3:4 size within
// `maxPixels` and `maxSide` (at least 3 x 4).
PixelSize frameSizeFor(const PixelRect& letterbox, long maxPixels, int maxSide);

class GlesPresenter {
public:
    GlesPresenter() = default;
    GlesPresenter(const GlesPresenter&) = delete;
    GlesPresenter& operator=(const GlesPresenter&) = delete;

    // Makes the program, texture and vertex buffer in the current context for a surface of
    // width x height pixels, and sizes the frame. False (and one log line) when the context cannot
    // make them; `present` then does nothing until the next successful call.
    bool initialise(int surfaceWidth, int surfaceHeight);
    bool isReady() const { return m_ready; }

    // Draws the director's running scene into the next frame buffer and shows it.
    void present(engine::Director& director);
    // Shows `frame()` as it is now (after drawing into it by other means).
    void presentFrame();
    // The frame buffer the next `present` draws into (and `presentFrame` shows).
    engine::Image& frame() { return m_frames[m_current]; }
    // The frame shown last (empty before the first).
    const engine::Image& shownFrame() const { return m_frames[m_current ^ 1]; }

    int frameWidth() const { return m_frameWidth; }
    int frameHeight() const { return m_frameHeight; }
    PixelRect letterbox() const { return m_letterbox; }
    // A point on the host's surface (pixels, top left) in frame pixels; points on the bars map
    // outside the frame.
    engine::Vec2 surfaceToFrame(engine::Vec2 surfacePixels) const;

    // The rows sent to the texture by the last present (0 when nothing changed).
    int uploadedRows() const { return m_uploadedRows; }

private:
    // Deletes this context's objects (a resize) or forgets dead ones (a lost context).
    void releaseObjects();
    bool makeObjects();
    void upload();

    PixelRect m_letterbox;
    int m_surfaceWidth = 0, m_surfaceHeight = 0;
    int m_frameWidth = 0, m_frameHeight = 0;
    engine::Image m_frames[2];
    int m_current = 0;
    // Which buffer the texture holds (-1: none, upload everything).
    int m_inTexture = -1;
    int m_uploadedRows = 0;
    bool m_ready = false;

    uint32_t m_program = 0;
    uint32_t m_texture = 0;
    uint32_t m_vertices = 0;
    int m_positionAttribute = -1;
    int m_texCoordAttribute = -1;
};

}  // namespace android_host
