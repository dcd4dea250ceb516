// Pixel buffers in memory and PNG files on disk.
//
// An `Image` is a move-only block of premultiplied RGBA8 pixels, row 0 at the top. In memory a
// pixel is 4 bytes r, g, b, a; read as one `uint32_t` (little endian) that is
// r | g << 8 | b << 16 | a << 24, which is how the renderer works on it. Pictures read from PNG are
// premultiplied on load; `saveToFile` un-premultiplies when it writes. Loading never throws or
// asserts on bad files: a missing or corrupt file gives an empty optional and one log line.
#pragma once

#include "engine/pixel_memory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

namespace render {
struct SampleTable;
}

class Image {
public:
    // The largest side accepted from a file or a constructor (larger requests give an empty image).
    static constexpr int kMaxSide = 16384;

    Image();
    // A transparent black image of the given pixel size; a negative or too large size gives an
    // empty image.
    Image(int width, int height);
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // An explicit deep copy, since copies of full-screen pictures are never cheap.
    Image clone() const;
    // An image that takes over a block of premultiplied pixels, row by row from the top, so that a
    // decoder can fill the image's memory directly; pixels past width x height are left unused. An
    // impossible size or too few pixels give an empty image.
    static Image fromPixels(int width, int height, PixelArray<uint32_t>&& pixels);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool empty() const { return m_width == 0 || m_height == 0; }

    // Pixel (x, y) from the top left: 4 bytes r, g, b, a, premultiplied. The non-const accessors
    // count as a change of the pixels (see `generation`).
    uint8_t* pixel(int x, int y) { return data() + (size_t(y) * m_width + x) * 4; }
    const uint8_t* pixel(int x, int y) const { return data() + (size_t(y) * m_width + x) * 4; }
    uint8_t* data()
    {
        touch();
        return reinterpret_cast<uint8_t*>(m_pixels.data());
    }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(m_pixels.data()); }
    size_t byteSize() const { return size_t(m_width) * size_t(m_height) * 4; }
    // Row y as packed pixels (see the top of this file).
    uint32_t* row(int y)
    {
        touch();
        return m_pixels.data() + size_t(y) * m_width;
    }
    const uint32_t* row(int y) const { return m_pixels.data() + size_t(y) * m_width; }

    // Moves on with every access that may change the pixels (the non-const accessors, `fill`,
    // assignment), so that what the renderer derives from the pixels can tell it is out of date.
    // Writers take their pointers just before they write, never across a draw of the picture.
    uint64_t generation() const { return m_generation; }
    // Where the renderer keeps its sample table for these pixels (render/sample_table.h).
    std::unique_ptr<render::SampleTable>& sampleTableSlot() const { return m_sampleTable; }
    // Set by a renderer that has recorded draws which read or write these pixels and has not drawn
    // them yet (renderer.h, drawing in bands): any change, move or the end of the image first has
    // those draws finished, so they see the pixels as they were when they were recorded.
    void markDrawPending() const { m_drawPending = true; }
    bool drawPending() const { return m_drawPending; }
    void clearDrawPending() const { m_drawPending = false; }

    // Fills every pixel with one premultiplied colour. Transparent black gives a large picture's
    // memory back until it is drawn into again (pixel_memory.h).
    void fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // A copy with the rows in the opposite order.
    Image flippedVertically() const;
    // A copy at another pixel size, each pixel the average of the source area it covers
    // (image_resample.cpp); the same size gives an exact copy. An impossible size gives an empty
    // image.
    Image resampled(int width, int height) const;

    // Reads a PNG of any colour type and bit depth.
    static std::optional<Image> loadPng(const std::string& path);
    static std::optional<Image> loadPngFromMemory(std::span<const uint8_t> bytes);

    // Writes a PNG with alpha (RGBA, colours un-premultiplied) or without (RGB: the picture as it
    // shows over black, which is its premultiplied colour). The file is written to a temporary name
    // and renamed into place. Returns false and logs on failure. A path inside the writable folder
    // is reported as a `file` trace event.
    bool saveToFile(const std::string& path, bool withAlpha = true) const;
    // Encodes to PNG bytes in memory (empty on failure).
    std::vector<uint8_t> encodePng(bool withAlpha = true) const;

private:
    // Every access that may change the pixels.
    void touch()
    {
        if (m_drawPending) [[unlikely]]
            finishPendingDraws();
        ++m_generation;
    }
    // Draws the recorded draws of the renderer that has any (renderer.cpp).
    static void finishPendingDraws();

    int m_width = 0, m_height = 0;
    // Pixel memory (pixel_memory.h): the pages of a large picture hold memory once written.
    PixelArray<uint32_t> m_pixels;
    uint64_t m_generation = 0;
    mutable std::unique_ptr<render::SampleTable> m_sampleTable;
    mutable bool m_drawPending = false;
};

}  // namespace engine
