// A table derived from a picture's pixels that lets the vector sampler read each sample's four
// texels with one load, kept with the picture (`Image::sampleTableSlot`) and rebuilt when the
// picture's pixels may have changed. Internal to the render module.
//
// Entry (x, y) holds texel (x, y) and the texel below it, byte by byte interleaved (r of the upper,
// r of the lower, g, g, b, b, a, a) and offset by 128 to signed bytes: the operand layout of the
// vector sampler's vertical multiply-add. Entries (x, y) and (x + 1, y) lie next to each other, so
// sixteen bytes at entry (x, y) are all that a sample with upper-left texel (x, y) reads. A border
// of one entry on every side repeats the edge texels, which is exactly what clamping a sample to
// the picture gives, so samples of a whole picture need no clamp at its edges.
#pragma once

#include "engine/image.h"
#include "engine/process_switches.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::render {

// Where the texels of a rectangle that are not all zero lie, bounded by an octagon: the least
// and greatest column x, row y, x + y and x - y among them.
struct Footprint {
    bool any = false;
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0, pMin = 0, pMax = 0, qMin = 0, qMax = 0;
};

// The footprint of the texels (x0, y0) to (x1, y1), inclusive. Scans each row from both ends to its
// first texel that is not zero, so the cost is the transparent surround, not the area.
Footprint findFootprint(const Image& image, int x0, int y0, int x1, int y1);

// Two runs of texels of a picture row, inclusive, each none when first > last: the longest run of
// opaque texels (alpha 255), and the texels from the first to the last that is not all zero (none
// as first 32767, last -32768, so that the least first and greatest last of two rows span both).
struct RowRuns {
    int16_t first, last;
    int16_t shownFirst, shownLast;
};

struct SampleTable {
    // The pixels and the change count the table was made from (see `Image::generation`).
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    uint64_t generation = 0;
    // False while the table only counts the draws of these pixels (see `sampleTableFor`).
    bool built = false;
    int64_t unchangedDraws = 0;
    // The count of frames (see `releaseIdleSampleTables`) when a draw last read the table.
    uint64_t lastDrawnFrame = 0;
    // (width + 2) x (height + 1) entries: columns -1 .. width, rows -1 .. height - 1 as upper rows,
    // entry (x, y) at index (y + 1) x stride + x + 1.
    PixelArray<uint64_t> entries;
    int stride = 0;
    // The footprint of the whole picture once a draw or the table has looked for it, so that draws
    // can skip its transparent surround without scanning for it each time (with or without a table).
    Footprint footprint;
    bool footprintKnown = false;
    // The runs of every row (see `opaqueRunsFor`), and the draws that asked for them.
    std::vector<RowRuns> opaqueRuns;
    bool opaqueRunsKnown = false;
    int opaqueRunsAsked = 0;

    const uint64_t* at(int x, int y) const { return entries.data() + size_t(y + 1) * size_t(stride) + size_t(x + 1); }
    // Whether the texel rectangle (inclusive bounds) is the whole picture, where the border spares
    // samples their clamps and the footprint applies as it is.
    bool coversWhole(int minX, int minY, int maxX, int maxY) const
    {
        return minX == 0 && minY == 0 && maxX == width - 1 && maxY == height - 1;
    }

    SampleTable() = default;
    SampleTable(const SampleTable&) = delete;
    SampleTable& operator=(const SampleTable&) = delete;
    // Gives its entries' memory back to the budget.
    ~SampleTable();
};

// The table of `image`, or null. A table is made once a picture has been sampled again with the
// same pixels often enough to pay for making it: once for a sprite, once per
// `kTexelsPerUnchangedDraw` texels for larger pictures (about 12 for a full-screen canvas, whose
// table takes a few milliseconds to make), so a canvas being painted, or painted with pauses,
// never stalls a frame making tables it soon throws away. Only for pictures of at most
// `kMaxSampleTableTexels` texels (a table takes about twice the picture's memory), while
// kSampleTableBudgetBytes (process_switches.h) allows.
constexpr int64_t kMaxSampleTableTexels = 1024 * 1024;
constexpr int64_t kTexelsPerUnchangedDraw = 65536;
const SampleTable* sampleTableFor(const Image& image);
// The table `image` has now for its current pixels, or null, for the draws of a capture
// (`Renderer::setCapture`): it makes no table and counts nothing towards one.
const SampleTable* existingSampleTable(const Image& image);
// The bytes all tables take now.
size_t sampleTableBytes();
// A table that no draw has read for this many frames (a second at 60 frames a second: a picture
// shown is drawn every frame, while shares and photos come seconds apart) is
// given back by `releaseIdleSampleTables` (renderer.h); its picture earns a new one as at first.
constexpr uint64_t kSampleTableIdleFrames = 60;

// The footprint of all texels of `image` as it is now when it is known, or null, and the same
// found now and kept with the picture until its pixels change (in its table's slot, which pictures
// too large for a table have as well).
const Footprint* knownFootprint(const Image& image);
const Footprint& wholeFootprint(const Image& image);

// The runs of each row of `image` as it is now, or null. They are found at the second draw that
// asks for them with the same pixels (a scan of the whole picture), so that a picture being
// painted on never pays for them, and kept with the picture until its pixels change.
const RowRuns* opaqueRunsFor(const Image& image);

// Whether draws may use sample tables: the `sampleTables` switch of process_switches.h.
bool sampleTablesAllowed();

}  // namespace engine::render
