// Pixel buffers in memory and PNG files on disk.
//
// An `Image` is a move-only block of premultiplied RGBA8 pixels, row 0 at the top. Pictures read
// from PNG are premultiplied on load; `saveToFile` un-premultiplies when it writes. Loading never
// throws or asserts on bad files: a missing or corrupt file gives an empty optional and one log line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Image {
public:
    Image() = default;
    // A transparent black image of the given pixel size.
    Image(int width, int height);
    Image(Image&&) noexcept = default;
    Image& operator=(Image&&) noexcept = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // An explicit deep copy, since copies of full-screen pictures are never cheap.
    Image clone() const;

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool empty() const { return m_width == 0 || m_height == 0; }

    // Pixel (x, y) from the top left: 4 bytes r, g, b, a, premultiplied.
    uint8_t* pixel(int x, int y) { return m_pixels.data() + (size_t(y) * m_width + x) * 4; }
    const uint8_t* pixel(int x, int y) const { return m_pixels.data() + (size_t(y) * m_width + x) * 4; }
    uint8_t* data() { return m_pixels.data(); }
    const uint8_t* data() const { return m_pixels.data(); }
    size_t byteSize() const { return m_pixels.size(); }

    // Fills every pixel with one premultiplied colour.
    void fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // Reads a PNG of any colour type and bit depth.
    static std::optional<Image> loadPng(const std::string& path);
    static std::optional<Image> loadPngFromMemory(std::span<const uint8_t> bytes);

    // Writes a PNG with alpha (RGBA) or without (RGB, colours un-premultiplied over nothing).
    // The file is written to a temporary name and renamed into place. Returns false and logs on
    // failure. A path inside the writable folder is reported as a `file` trace event.
    bool saveToFile(const std::string& path, bool withAlpha = true) const;
    // Encodes to PNG bytes in memory.
    std::vector<uint8_t> encodePng(bool withAlpha = true) const;

private:
    int m_width = 0, m_height = 0;
    std::vector<uint8_t> m_pixels;
};

}  // namespace engine
