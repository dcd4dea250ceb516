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

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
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
    // row (and the span of its texels not zero), else null. Such draws hide what the draws before
    // them drew there (see `Coverage`).
    const RowRuns* opaque;
};

// Pixels of a band of target rows hidden by later draws, by groups of `kCoverGroup` pixels: for
// each group, the place in the draw order (from 1) of the last draw whose samples replace the
// whole group whatever it held (see `QuadCommand::opaque`), or 0. A draw earlier in the order
// than a group's mark changes nothing that stays, so it may leave the group out.
constexpr int kCoverGroup = 8;
// The most draws a list may hold for their marks to fit: the marks are compared four at a time
// in the lanes of a 64-bit word, whose top bits take the borrows.
constexpr size_t kMaxCoveredDraws = 32767;
// Bit i set when marks[i] is above `place`, for the `count` (at most 64) marks from `marks`, with
// AVX2; the bits from `count` on are left to the caller to clear. Call only when `hasAvx2()`
// (row_extents_avx2.cpp).
uint64_t hiddenAvx2(const uint16_t* marks, unsigned count, uint16_t place);
struct Coverage {
    std::vector<uint16_t> marks;
    int rowBegin = 0, groups = 0;
    bool avx2 = false;

    // Rows [begin, end) of `width` pixels, none marked. The marks end with 64 more, which the
    // reads of 64 marks at a time from the last row may reach.
    void reset(int begin, int end, int width)
    {
        rowBegin = begin;
        groups = (width + kCoverGroup - 1) / kCoverGroup;
        marks.assign(size_t(end - begin) * size_t(groups) + 64, 0);
        avx2 = hasAvx2();
    }

    uint16_t* row(int y) { return marks.data() + size_t(y - rowBegin) * size_t(groups); }
    const uint16_t* row(int y) const { return marks.data() + size_t(y - rowBegin) * size_t(groups); }

    // Groups [g0, g1) of row y marked with `place`: eight or four at a store, the last store
    // ending at g1 over the one before it.
    void mark(int y, int g0, int g1, uint16_t place)
    {
        uint16_t* m = row(y);
        const uint64_t words[2] = {uint64_t(place) * kLanes, uint64_t(place) * kLanes};
        if (g1 - g0 >= 8) {
            for (int g = g0; g < g1 - 8; g += 8) std::memcpy(m + g, words, 16);
            std::memcpy(m + g1 - 8, words, 16);
        } else if (g1 - g0 >= 4) {
            std::memcpy(m + g0, words, 8);
            std::memcpy(m + g1 - 4, words, 8);
        } else {
            for (int g = g0; g < g1; ++g) m[g] = place;
        }
    }

    // Calls `run(g0, g1)` for each run of groups [g0, g1) of row y, within groups first to last
    // (inclusive), that no draw after `place` hides, in order. Runs longer than 64 groups come
    // in pieces.
    template <class Run>
    void forEachVisible(int y, unsigned first, unsigned last, uint16_t place, Run&& run) const
    {
        const uint16_t* m = row(y);
        for (unsigned base = first; base <= last; base += 64) {
            const unsigned count = std::min(64u, last + 1 - base);
            uint64_t visible = ~(avx2 ? hiddenAvx2(m + base, count, place) : hidden(m + base, count, place));
            if (count < 64) visible &= (uint64_t(1) << count) - 1;
            while (visible) {
                const unsigned a = unsigned(std::countr_zero(visible));
                const unsigned b = a + unsigned(std::countr_one(visible >> a));
                run(base + a, base + b);
                if (b >= 64) break;
                visible &= ~uint64_t(0) << b;
            }
        }
    }

private:
    static constexpr uint64_t kLanes = 0x0001000100010001ull, kTops = 0x8000800080008000ull;

    // Bit i set when mark i of m[0..count) (count at most 64) is above `place`: for a mark m and
    // p = place + 1, both below 2^15, (m | 2^15) - p has its top bit set exactly when m >= p, and
    // borrows nothing from the next lane. Reads whole words of four marks.
    static uint64_t hidden(const uint16_t* m, unsigned count, uint16_t place)
    {
        // Gathers the four lanes' top bits, moved down to bit 0 of each lane, into bits 48 to 51.
        constexpr uint64_t kGather = 0x0001000200040008ull;
        const uint64_t p = uint64_t(place + 1) * kLanes;
        uint64_t bits = 0;
        for (unsigned i = 0; i < count; i += 4) {
            uint64_t word;
            std::memcpy(&word, m + i, 8);
            const uint64_t tops = ((word | kTops) - p) & kTops;
            bits |= ((tops >> 15) * kGather >> 48) << i;
        }
        return bits;
    }
};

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
// command's place in the order, from 1) are left out. `found`: the rows `markOpaqueRows` found for
// the same rows, or null.
void drawQuadRows(const QuadCommand& quad, uint32_t* pixels, int width, int rowBegin, int rowEnd,
                  const Coverage* coverage = nullptr, uint16_t place = 0, const RowExtents* found = nullptr);
// Marks in `coverage` the groups of rows [rowBegin, rowEnd) that the command, with opaque runs and
// at `place` in the order, replaces whole, the draws in their order. The rows it finds, four at a
// time from the first row the command reaches there, are added to `found` (if given) for its draw,
// each cut to the pixels whose samples may read a texel that is not zero.
void markOpaqueRows(const QuadCommand& quad, int width, int rowBegin, int rowEnd, uint16_t place, Coverage& coverage,
                    std::vector<RowExtents>* found);
void drawTriangleRows(const TriangleSetup& triangles, uint32_t* pixels, int width, int rowBegin, int rowEnd);
void drawBlitRows(const BlitCommand& blit, uint32_t* pixels, int width, int rowBegin, int rowEnd);

// The rows of the target the triangles may change (an empty range for none).
std::pair<int, int> triangleRows(const TriangleSetup& triangles, int height);

// One row of `n` pixels of a blit: each source pixel modulated, then added or laid over. With
// `vectorBody` false only the portable loop runs: the reference the vector body must match.
void blitRow(const uint32_t* src, uint32_t* dst, int n, uint32_t modulate, bool additive, bool vectorBody = true);

}  // namespace engine::render
