// Resampling a picture to another pixel size by area averaging.
//
// Each destination pixel is the average of the source area it covers, pixels cut by its edges
// counted by the part inside, on premultiplied colour (so transparent pixels lend no colour).
// Shrinking a frame drawn at a content scale of 2 this way gives each pixel the mean of its 2 x 2
// block, which is what drawing at scale 1 with perfect coverage would give. The filter works a
// destination row at a time (one float row of the source's width), so it needs no second picture.
#include "engine/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// The source pixels destination pixel `i` covers along one axis, with their weights (summing to 1).
struct Footprint {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Footprint> footprints(int sourceSize, int targetSize)
{
    std::vector<Footprint> out(static_cast<size_t>(targetSize));
    const double step = double(sourceSize) / targetSize;
    for (int i = 0; i < targetSize; ++i) {
        const double from = i * step, to = std::min(double(sourceSize), (i + 1) * step);
        Footprint& f = out[size_t(i)];
        f.first = std::min(sourceSize - 1, int(std::floor(from)));
        const int last = std::max(f.first, std::min(sourceSize - 1, int(std::ceil(to)) - 1));
        const double span = to - from;
        for (int s = f.first; s <= last; ++s) {
            const double inside = std::min(to, double(s + 1)) - std::max(from, double(s));
            f.weights.push_back(span > 0 ? float(std::max(0.0, inside) / span) : 1.0f);
        }
    }
    return out;
}

}  // namespace

Image Image::resampled(int width, int height) const
{
    if (width == m_width && height == m_height) return clone();
    Image out(width, height);
    if (out.empty() || empty()) return out;
    const std::vector<Footprint> columns = footprints(m_width, width);
    const std::vector<Footprint> rows = footprints(m_height, height);
    std::vector<float> line(size_t(m_width) * 4);
    const uint8_t* source = data();
    uint8_t* target = out.data();
    for (int y = 0; y < height; ++y) {
        // The rows this destination row covers, weighted, into one row of the source's width.
        std::fill(line.begin(), line.end(), 0.0f);
        const Footprint& fy = rows[size_t(y)];
        for (size_t k = 0; k < fy.weights.size(); ++k) {
            const uint8_t* src = source + size_t(fy.first + int(k)) * m_width * 4;
            const float w = fy.weights[k];
            for (size_t i = 0; i < line.size(); ++i) line[i] += w * float(src[i]);
        }
        uint8_t* dst = target + size_t(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const Footprint& fx = columns[size_t(x)];
            float sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < fx.weights.size(); ++k) {
                const float* px = &line[size_t(fx.first + int(k)) * 4];
                for (int c = 0; c < 4; ++c) sum[c] += fx.weights[k] * px[c];
            }
            // Premultiplied colour never exceeds its alpha; rounding must not make it.
            const uint8_t a = uint8_t(std::clamp(std::lround(sum[3]), 0L, 255L));
            for (int c = 0; c < 3; ++c) dst[x * 4 + c] = uint8_t(std::clamp(std::lround(sum[c]), 0L, long(a)));
            dst[x * 4 + 3] = a;
        }
    }
    return out;
}

}  // namespace engine
