/*
 * Holds the life cycle of a picture's pixel memory: creation, moving, copying, filling, flipping
 * and saving as PNG. A picture is its size, its packed 32-bit pixels, and a generation number with
 * a sample table that travel together when it is moved. Pending draws are finished before pixels
 * change hands or are freed. A refused size gives an empty picture instead of an error, so callers
 * test empty().
 */
#include "engine/image.h"

#include "engine/files.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "sample_table.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

namespace engine {

Image::Image() = default;

Image::Image(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
    m_width = width;
    m_height = height;
    m_pixels = PixelArray<uint32_t>(size_t(width) * size_t(height));
}

// A moved-from image is empty, not a size without pixels.
Image::Image(Image&& other) noexcept
{
    if (other.m_drawPending) finishPendingDraws();
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
    m_pixels = std::move(other.m_pixels);
    m_generation = other.m_generation;
    // The source has lost its pixels, so its generation must no longer equal the one handed over.
    ++other.m_generation;
    m_sampleTable = std::move(other.m_sampleTable);
}

Image::~Image()
{
    if (m_drawPending) finishPendingDraws();
}

Image& Image::operator=(Image&& other) noexcept
{
    if (this != &other) {
        // Both sides matter: this picture's old pixels are replaced, and the other's move here.
        if (m_drawPending || other.m_drawPending) finishPendingDraws();
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_pixels = std::move(other.m_pixels);
        // The table goes with the pixels it was made from.
        m_generation = other.m_generation;
        ++other.m_generation;
        m_sampleTable = std::move(other.m_sampleTable);
    }
    return *this;
}

Image Image::clone() const
{
    // The copy starts with its own default generation and no sample table.
    Image copy;
    copy.m_width = m_width;
    copy.m_height = m_height;
    copy.m_pixels = m_pixels.clone();
    return copy;
}

Image Image::fromPixels(int width, int height, PixelArray<uint32_t>&& pixels)
{
    Image image;
    // The buffer may be larger than the picture: a 2 x 2 RGBA PNG inflates to 18 bytes, so it
    // arrives as 5 words for 4 pixels. On refusal the caller's array is not moved from.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        pixels.size() < size_t(width) * size_t(height))
        return image;
    image.m_width = width;
    image.m_height = height;
    image.m_pixels = std::move(pixels);
    return image;
}

void Image::fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    uint32_t packed = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    touch();
    // Opaque black packs to 0xff000000, so it takes the ordinary fill.
    if (packed == 0) m_pixels.zero();
    else std::fill(m_pixels.data(), m_pixels.data() + m_pixels.size(), packed);
}

Image Image::flippedVertically() const
{
    Image copy(m_width, m_height);
    for (int y = 0; y < m_height; ++y)
        std::copy_n(row(y), m_width, copy.row(m_height - 1 - y));
    return copy;
}

bool Image::saveToFile(const std::string& path, bool withAlpha) const
{
    if (empty()) {
        log("cannot save an empty picture to %s", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes = encodePng(withAlpha);
    if (bytes.empty()) {
        log("cannot encode the picture for %s", path.c_str());
        return false;
    }
    // Returning here keeps failed writes out of the trace.
    if (!FileUtils::writeFileAtomically(path, bytes)) return false;
    // Only files in the context's writable folder are part of the game's record.
    if (tracing() && FileUtils::hasCurrent()) {
        if (std::optional<std::string> name = FileUtils::current().relativeToWritable(path)) {
            trace("file", {{"op", "write"},
                           {"name", *name},
                           {"width", m_width},
                           {"height", m_height},
                           {"alpha", withAlpha}});
        }
    }
    return true;
}

}  // namespace engine
