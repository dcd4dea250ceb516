// Whole-pixel copies of a picture, modulated, added or laid over: the particles' drawn-ahead
// sprites (`Renderer::blitImage`), at a few cycles a pixel. Built for x86's SSE2 baseline: the
// 128-bit body uses only SSE2's operations (vector128.h), so it needs no check of the processor;
// processors with AVX2 do eight pixels at a time first (span_kernels_avx2.cpp).
#include "draw_list.h"
#include "pixel_math.h"
#include "vector128.h"

#include <algorithm>

namespace engine::render {

namespace {

inline uint32_t blendPixel(uint32_t s, uint32_t mod, bool additive, uint32_t d)
{
    uint32_t out = 0;
    uint32_t sa = mulDiv255(s >> 24, mod >> 24);
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sc = mulDiv255((s >> shift) & 0xff, (mod >> shift) & 0xff);
        uint32_t dc = (d >> shift) & 0xff;
        uint32_t v = additive ? sc + dc : sc + mulDiv255(dc, 255 - sa);
        out |= std::min<uint32_t>(v, 255) << shift;
    }
    return out;
}

// Four pixels at a time in the 128-bit vector form, which uses only SSE2's operations here, so it
// needs no check of the processor on x86 (and is NEON on arm64, SIMD128 in WebAssembly). Returns
// how many leading pixels it did; `blitRow` finishes the rest with the same values.
int blitRow128(const uint32_t* src, uint32_t* dst, int n, uint32_t mod, bool additive)
{
    using namespace v128;
    const V zero = simde_mm_setzero_si128();
    const V mod16 = simde_mm_unpacklo_epi8(simde_mm_set1_epi32(int(mod)), zero);
    const V full = simde_mm_set1_epi16(255);
    // Each pixel's alpha word in its four channels.
    auto alphas = [](V v) { return simde_mm_shufflehi_epi16(simde_mm_shufflelo_epi16(v, 0xff), 0xff); };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const V s = load(src + i);
        // Clear corners of round pictures are common: they change nothing under either blend.
        if (allZero(s)) continue;
        const V lo = div255(mullo16(simde_mm_unpacklo_epi8(s, zero), mod16));
        const V hi = div255(mullo16(simde_mm_unpackhi_epi8(s, zero), mod16));
        V d = load(dst + i);
        if (additive) {
            d = simde_mm_adds_epu8(d, simde_mm_packus_epi16(lo, hi));
        } else {
            const V dlo = div255(mullo16(simde_mm_unpacklo_epi8(d, zero), simde_mm_sub_epi16(full, alphas(lo))));
            const V dhi = div255(mullo16(simde_mm_unpackhi_epi8(d, zero), simde_mm_sub_epi16(full, alphas(hi))));
            d = simde_mm_packus_epi16(simde_mm_add_epi16(lo, dlo), simde_mm_add_epi16(hi, dhi));
        }
        store(dst + i, d);
    }
    return i;
}

}  // namespace

void blitRow(const uint32_t* src, uint32_t* dst, int n, uint32_t modulate, bool additive, bool vectorBody)
{
    int i = vectorBody && hasAvx2() ? blitRowAvx2(src, dst, n, modulate, additive) : 0;
    if (vectorBody) i += blitRow128(src + i, dst + i, n - i, modulate, additive);
    for (; i < n; ++i)
        if (src[i] != 0) dst[i] = blendPixel(src[i], modulate, additive, dst[i]);
}

void drawBlitRows(const BlitCommand& blit, uint32_t* pixels, int width, int rowBegin, int rowEnd)
{
    const Image& image = *blit.image;
    const int x0 = std::max(0, -blit.left), x1 = int(std::min<int64_t>(image.width(), int64_t(width) - blit.left));
    const int y0 = int(std::max<int64_t>(int64_t(rowBegin) - blit.top, 0));
    const int y1 = int(std::min<int64_t>(image.height(), int64_t(rowEnd) - blit.top));
    if (x0 >= x1 || y0 >= y1) return;
    for (int y = y0; y < y1; ++y)
        blitRow(image.row(y) + x0, pixels + size_t(blit.top + y) * size_t(width) + size_t(blit.left + x0), x1 - x0,
                blit.modulate, blit.additive);
}

}  // namespace engine::render
