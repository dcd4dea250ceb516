// One TrueType face at one pixel size, with its rasterised glyphs kept by character.
//
// Glyph bitmaps are 8-bit coverage, rows from the top. Advances are the unhinted ones, so widths
// measured here match the font's design metrics (what a metric-compatible font promises).
#pragma once

#include "engine/font.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct Glyph {
    uint32_t index = 0;      // glyph index in its face; 0 is the face's "missing" box
    int width = 0, height = 0;
    int left = 0, top = 0;   // bitmap offset from the pen: right, and up from the baseline
    float advance = 0;       // pen advance in pixels
    std::vector<uint8_t> coverage;
};

class Font {
public:
    Font(void* face, float pixelSize);   // takes over an opened FT_Face
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    float pixelSize() const { return m_pixelSize; }
    float ascender() const { return m_ascender; }
    float lineHeight() const { return m_lineHeight; }

    bool hasCharacter(char32_t ch) const;
    // The glyph of a character (the face's missing box when it has none), rasterised on first use.
    const Glyph& glyph(char32_t ch);
    // Extra advance between two glyphs of this face.
    float kerning(uint32_t leftIndex, uint32_t rightIndex) const;

private:
    void* m_face;
    float m_pixelSize;
    float m_ascender = 0, m_lineHeight = 0;
    bool m_hasKerning = false;
    std::unordered_map<char32_t, Glyph> m_glyphs;
};

}  // namespace engine
