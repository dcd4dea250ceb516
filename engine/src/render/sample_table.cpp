#include "sample_table.h"

#include "span_kernels.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace engine::render {

namespace {

std::atomic<size_t> g_tableBytes{0};
// Frames ended so far, and every table holding entries, for the release of idle ones.
std::atomic<uint64_t> g_drawnFrames{0};
std::mutex g_builtMutex;
std::vector<SampleTable*> g_built;

void forget(SampleTable& table)
{
    std::lock_guard<std::mutex> lock(g_builtMutex);
    std::erase(g_built, &table);
}

void release(SampleTable& table)
{
    if (table.entries.empty()) return;
    forget(table);
    g_tableBytes -= table.entries.size() * sizeof(uint64_t);
    table.entries.reset();
    table.built = false;
}

// One entry: texel `upper` and `lower` interleaved channel by channel, offset to signed bytes.
uint64_t interleave(uint32_t upper, uint32_t lower)
{
    uint64_t v = 0;
    for (int c = 0; c < 4; ++c) {
        v |= uint64_t(((upper >> (8 * c)) & 0xffu) ^ 0x80u) << (16 * c);
        v |= uint64_t(((lower >> (8 * c)) & 0xffu) ^ 0x80u) << (16 * c + 8);
    }
    return v;
}

// False when the budget has no room for the table.
bool build(SampleTable& table, const Image& image)
{
    const int w = image.width(), h = image.height();
    const size_t count = size_t(w + 2) * size_t(h + 1);
    if (g_tableBytes + count * sizeof(uint64_t) > kSampleTableBudgetBytes) return false;
    table.stride = w + 2;
    table.entries = PixelArray<uint64_t>(count);
    g_tableBytes += count * sizeof(uint64_t);
    for (int y = -1; y < h; ++y) {
        const uint32_t* upper = image.row(std::max(y, 0));
        const uint32_t* lower = image.row(std::min(y + 1, h - 1));
        uint64_t* out = table.entries.data() + size_t(y + 1) * size_t(table.stride);
        out[0] = interleave(upper[0], lower[0]);
        for (int x = 0; x < w; ++x) out[x + 1] = interleave(upper[x], lower[x]);
        out[w + 1] = interleave(upper[w - 1], lower[w - 1]);
    }
    if (!table.footprintKnown) table.footprint = findFootprint(image, 0, 0, w - 1, h - 1);
    table.footprintKnown = true;
    table.built = true;
    table.lastDrawnFrame = g_drawnFrames;
    std::lock_guard<std::mutex> lock(g_builtMutex);
    g_built.push_back(&table);
    return true;
}

// Whether `table` was made for the pixels `image` holds now.
bool describes(const SampleTable& table, const Image& image)
{
    return table.pixels == image.row(0) && table.width == image.width() && table.height == image.height() &&
           table.generation == image.generation();
}

// Makes `slot` describe the pixels `image` holds now, with nothing known of them yet. `draws`:
// the unchanged draws counted so far, -1 when this is no draw that counts (see `sampleTableFor`).
void takeNote(std::unique_ptr<SampleTable>& slot, const Image& image, int64_t draws)
{
    if (!slot) slot = std::make_unique<SampleTable>();
    slot->pixels = image.row(0);
    slot->width = image.width(), slot->height = image.height();
    slot->generation = image.generation();
    slot->unchangedDraws = draws;
    slot->lastDrawnFrame = g_drawnFrames;
    slot->footprintKnown = false;
    slot->opaqueRunsKnown = false;
    slot->opaqueRunsAsked = 0;
    slot->opaqueRuns.clear();
    slot->opaqueRuns.shrink_to_fit();
    release(*slot);
}

}  // namespace

Footprint findFootprint(const Image& image, int x0, int y0, int x1, int y1)
{
    Footprint f;
    const int n = x1 - x0 + 1;
    for (int y = y0; y <= y1; ++y) {
        const uint32_t* row = image.row(y) + x0;
        const int first = firstNonZero(row, n);
        if (first == n) continue;
        const int a = x0 + first, b = x0 + lastNonZero(row, n);
        if (!f.any) {
            f = {true, a, b, y, y, a + y, b + y, a - y, b - y};
            continue;
        }
        f.xMin = std::min(f.xMin, a), f.xMax = std::max(f.xMax, b), f.yMax = y;
        f.pMin = std::min(f.pMin, a + y), f.pMax = std::max(f.pMax, b + y);
        f.qMin = std::min(f.qMin, a - y), f.qMax = std::max(f.qMax, b - y);
    }
    return f;
}

SampleTable::~SampleTable() { release(*this); }

size_t sampleTableBytes() { return g_tableBytes; }

bool sampleTablesAllowed() { return processSwitches().sampleTables; }

const SampleTable* existingSampleTable(const Image& image)
{
    if (!sampleTablesAllowed()) return nullptr;
    const std::unique_ptr<SampleTable>& slot = image.sampleTableSlot();
    return slot && slot->built && describes(*slot, image) ? slot.get() : nullptr;
}

const Footprint* knownFootprint(const Image& image)
{
    const std::unique_ptr<SampleTable>& slot = image.sampleTableSlot();
    return slot && slot->footprintKnown && describes(*slot, image) ? &slot->footprint : nullptr;
}

const Footprint& wholeFootprint(const Image& image)
{
    std::unique_ptr<SampleTable>& slot = image.sampleTableSlot();
    // Looking for the footprint is no draw towards a table: the first draw that counts only takes
    // note of the pixels, as ever.
    if (!slot || !describes(*slot, image)) takeNote(slot, image, -1);
    if (!slot->footprintKnown) {
        slot->footprint = findFootprint(image, 0, 0, image.width() - 1, image.height() - 1);
        slot->footprintKnown = true;
    }
    return slot->footprint;
}

const RowRuns* opaqueRunsFor(const Image& image)
{
    std::unique_ptr<SampleTable>& slot = image.sampleTableSlot();
    if (!slot || !describes(*slot, image)) takeNote(slot, image, -1);
    if (slot->opaqueRunsKnown) return slot->opaqueRuns.data();
    if (++slot->opaqueRunsAsked < 2) return nullptr;
    const int w = image.width(), h = image.height();
    slot->opaqueRuns.resize(size_t(h));
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = image.row(y);
        RowRuns best{1, 0, INT16_MAX, INT16_MIN};
        const int shown = firstNonZero(row, w);
        if (shown < w) best.shownFirst = int16_t(shown), best.shownLast = int16_t(lastNonZero(row, w));
        for (int x = 0; x < w;) {
            if (row[x] >> 24 != 255) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < w && row[x] >> 24 == 255) ++x;
            if (x - 1 - first > best.last - best.first) best.first = int16_t(first), best.last = int16_t(x - 1);
        }
        slot->opaqueRuns[size_t(y)] = best;
    }
    slot->opaqueRunsKnown = true;
    return slot->opaqueRuns.data();
}

const SampleTable* sampleTableFor(const Image& image)
{
    if (!sampleTablesAllowed() || image.empty() || int64_t(image.width()) * image.height() > kMaxSampleTableTexels)
        return nullptr;
    std::unique_ptr<SampleTable>& slot = image.sampleTableSlot();
    const bool current = slot && describes(*slot, image);
    const uint64_t lastDrawn = slot ? slot->lastDrawnFrame : 0;
    if (slot) slot->lastDrawnFrame = g_drawnFrames;
    if (current && slot->built) return slot.get();
    if (!current) {
        // The first draw of these pixels only takes note of them.
        takeNote(slot, image, 0);
        return nullptr;
    }
    // Draws far apart do not pay for a table: the count is of draws close together (a picture
    // drawn now and then, into a photo say, would otherwise earn one in the end however rarely).
    if (g_drawnFrames - lastDrawn > kSampleTableIdleFrames) slot->unchangedDraws = 0;
    const int64_t texels = int64_t(image.width()) * image.height();
    if (++slot->unchangedDraws < std::max<int64_t>(1, texels / kTexelsPerUnchangedDraw)) return nullptr;
    return build(*slot, image) ? slot.get() : nullptr;
}

}  // namespace engine::render

void engine::releaseIdleSampleTables()
{
    using namespace engine::render;
    const uint64_t now = ++g_drawnFrames;
    std::lock_guard<std::mutex> lock(g_builtMutex);
    std::erase_if(g_built, [now](SampleTable* table) {
        if (now - table->lastDrawnFrame <= kSampleTableIdleFrames) return false;
        g_tableBytes -= table->entries.size() * sizeof(uint64_t);
        table->entries.reset();
        table->built = false;
        table->unchangedDraws = 0;  // earned again by unchanged draws, as at first
        return true;
    });
}
