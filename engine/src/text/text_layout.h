// Lays a text out in lines: explicit newlines, and greedy word wrap inside a width.
//
// Lines break at spaces (which are dropped at the break), after hyphens and between ideographs. A
// word wider than the whole width is cut between characters, so no line is wider than the width
// unless a single character is.
#pragma once

#include "font_face.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct PlacedGlyph {
    const Glyph* glyph = nullptr;
    float x = 0;   // pen position from the line's start, pixels
    char32_t ch = 0;
    int face = 0;  // where the glyph came from: 0 the font, k + 1 the k-th fallback
};

struct LayoutLine {
    std::vector<PlacedGlyph> glyphs;
    float width = 0;   // up to the end of the last visible character
};

struct TextLayout {
    std::vector<LayoutLine> lines;
    float width = 0;    // the widest line
    float height = 0;   // lines x line height
    float ascender = 0, lineHeight = 0;
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string decodeUtf8(std::string_view text);

// `maxWidth` <= 0 means no wrapping. Characters `font` lacks come from the first fallback that has
// them (or the font's missing box).
TextLayout layoutText(std::u32string_view text, Font& font, const std::vector<Font*>& fallbacks,
                      float maxWidth);

}  // namespace engine
