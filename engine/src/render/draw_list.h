// Draws set up and ready to fill any range of target rows: what a renderer drawing in bands
// records during a frame and draws when it finishes, and what a renderer drawing at once fills
// whole. Internal to the render module.
//
// Each command holds everything its rows need: the blend, the write mask and the round clip as they
// were when it was recorded, the vector path chosen then, and the pictures it reads by pointer
// (kept unchanged until it is drawn, see `Image::markDrawPending`). Filling a row reads nothing of
// any other row, so drawing the rows of a command in bands, in any split, gives the bytes of
// drawing it whole; the commands of one band are drawn in the order they were recorded.
#pragma once

#include "engine/renderer.h"

#include "row_extents.h"
#include "span_kernels.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace engine::render {

// Chunks keep the scratch rows in the first-level cache.
constexpr int kChunk = 256;

// One quad as asked for: the source rectangle (in source space), where it goes, and what fills it.
struct QuadDraw {
    AffineTransform toTarget;
    Rect source;
    const Image* image = nullptr;  // null: a solid colour
    uint32_t color = kOpaqueWhite;  // modulate colour, or the solid colour
    BlendFunc blend;
    // Drawn by a capture (`Renderer::setCapture`): uses a sample table the picture has, earns none.
    bool capture = false;
};

// What a draw does to a pixel.
struct DrawClass {
    BlendKind kind;
    uint32_t mask;    // the channels written
    bool needSource;  // the blend reads the source colour
    bool alphaOnly;   // only alpha is written
    bool zeroKeepsTarget;  // a source of zero leaves the target as it is
};

// Where a quad lands.
struct Placement {
    // Target to source, in double so long rows stay exact: u = ia x + ic y + itx, v = ib x + id y + ity.
    double ia, ib, ic, id, itx, ity;
    // The source rectangle.
    double u0, u1, v0, v1;
    // The rows whose centres the quad's bounding box (and the round clip) reaches.
    int rowBegin, rowEnd;
};

// What fills the spans of one quad, and the limits its rows are found by.
// No member initialisers on the limits: they are set in place (see `CoordinateLimits`).
struct SpanSetup {
    const Image* image;  // null: a solid colour
    uint32_t color;
    BlendFunc blend;
    bool sampled;         // bilinear samples of the picture
    bool wholePixelCopy;  // texels copied one for one, at a whole-pixel offset
    bool solidFill;       // the solid colour replaces the target
    bool fusedOver;       // premultiplied OVER of samples in one pass (`sampleOverRows`)
    std::optional<AlphaKind> fastAlpha;  // alpha-only blend with a vector body
    int copyDx, copyDy;
    SampleSpan sample;
    BilinearSource bilinear;
    CoordinateLimits quadLimits[2];
    CoordinateLimits cut[4];
    int cutCount;
    // The row finder's setup; its pointers are set where the rows are drawn, since commands move.
    RowSetup rows;
};

// One textured or solid quad.
struct QuadCommand {
    DrawClass draw;
    Placement place;
    SpanSetup setup;
    bool clipped;  // by `circle`
    RowCircle circle;
    bool avx2, vector128;  // the vector paths it runs
    // For a draw whose samples replace the target wherever they read only opaque texels
    // (premultiplied OVER of an unmodulated picture, not turned): the opaque run of each picture
    // row, else null. Such draws hide what the draws before them drew there (see `Coverage`).
    const OpaqueRun* opaque;
};

// Pixels of a band of target rows hidden by later draws, by groups of `kCoverGroup` pixels: for
// each group, the place in the draw order (from 1) of the last draw whose samples replace the
// whole group whatever it held (see `QuadCommand::opaque`), or 0. A draw earlier in the order
// than a group's mark changes nothing that stays, so it may leave the group out.
constexpr int kCoverGroup = 8;
struct Coverage {
    std::vector<uint16_t> marks;
    int rowBegin = 0, groups = 0;

    uint16_t* row(int y) { return marks.data() + size_t(y - rowBegin) * size_t(groups); }
    const uint16_t* row(int y) const { return marks.data() + size_t(y - rowBegin) * size_t(groups); }
};
// The most draws a list may hold for their marks to fit.
constexpr size_t kMaxCoveredDraws = 65535;

// Textured triangles (triangles.cpp): the arrays are the command's own copies when recorded.
struct TriangleSetup {
    const Image* image;
    Rect clamp;
    SampleSpan sample;  // the clamp's texel bounds
    BilinearSource bilinear;
    uint32_t color;
    BlendFunc blend;
    BlendKind kind;
    uint32_t mask;
    std::optional<RowCircle> circle;
    bool avx2, vector, fusedOver;
    const float* positions;
    const float* texels;
    int vertexCount;
    const uint16_t* indices;
    int indexCount;
};

struct TriangleCommand {
    TriangleSetup setup;
    std::vector<float> positions, texels;
    std::vector<uint16_t> indices;
};

// A picture copied at whole pixels, modulated, added or laid over (`Renderer::blitImage`).
struct BlitCommand {
    const Image* image;
    int left, top;
    uint32_t modulate;
    bool additive;
};

struct ClearCommand {
    uint32_t color;
};

// The commands of a frame in the order they were recorded.
struct DrawList {
    enum class Kind : uint8_t { Quad, Triangles, Blit, Clear };
    struct Entry {
        Kind kind;
        uint32_t index;
        // The rows the command may change.
        int rowBegin, rowEnd;
    };
    std::vector<Entry> order;
    std::vector<QuadCommand> quads;
    // Kept past `clear`, so that their arrays keep their memory: the first `triangleCount` are in use.
    std::vector<TriangleCommand> triangles;
    size_t triangleCount = 0;
    std::vector<BlitCommand> blits;
    std::vector<ClearCommand> clears;
    // The pictures marked as read or written by the recorded commands.
    std::vector<const Image*> marked;
    // How many recorded quads have opaque runs.
    size_t opaqueQuads = 0;

    bool empty() const { return order.empty(); }
    void clear()
    {
        order.clear(), quads.clear(), blits.clear(), clears.clear(), marked.clear();
        triangleCount = 0;
        opaqueQuads = 0;
    }
};

// Sets up a quad for a target of width x height pixels with the mask and round clip given (quads.cpp);
// false when it cannot change a pixel.
bool prepareQuad(const QuadDraw& quad, ColorMask mask, const std::optional<std::pair<Vec2, float>>& circle, int width,
                 int height, QuadCommand& out);

// Rows [rowBegin, rowEnd) of the target (row 0 at `pixels`, `width` pixels a row) as the command
// draws them.
// With `coverage` (of at least these rows), the groups marked by a draw after `place` (the
// command's place in the order, from 1) are left out.
void drawQuadRows(const QuadCommand& quad, uint32_t* pixels, int width, int rowBegin, int rowEnd,
                  const Coverage* coverage = nullptr, uint16_t place = 0);
// Marks in `coverage` the groups of rows [rowBegin, rowEnd) that the command, with opaque runs and
// at `place` in the order, replaces whole.
void markOpaqueRows(const QuadCommand& quad, int width, int rowBegin, int rowEnd, uint16_t place, Coverage& coverage);
void drawTriangleRows(const TriangleSetup& triangles, uint32_t* pixels, int width, int rowBegin, int rowEnd);
void drawBlitRows(const BlitCommand& blit, uint32_t* pixels, int width, int rowBegin, int rowEnd);

// The rows of the target the triangles may change (an empty range for none).
std::pair<int, int> triangleRows(const TriangleSetup& triangles, int height);

// One row of `n` pixels of a blit: each source pixel modulated, then added or laid over. With
// `vectorBody` false only the portable loop runs: the reference the vector body must match.
void blitRow(const uint32_t* src, uint32_t* dst, int n, uint32_t modulate, bool additive, bool vectorBody = true);

}  // namespace engine::render
